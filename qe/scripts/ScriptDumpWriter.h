#pragma once

#include "engine/core/SettingsGroup.h"
#include "engine/fs/DataBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qe::scripts {

// Builds a script dump as a list of chunks: records are staged at the cursor of a
// staging buffer, and Flush copies the staged bytes out as a chunk whose copy callers
// patch with counts and sizes known later. The staging buffer starts at 128 KB and
// doubles whenever a write would pass its end, so no record is too large for it.
// The dump stores its sizes in 32 bits: a write that would take it past the limit marks
// the writer failed before anything grows, and from then on the staging buffer is
// reused in place of new chunks, so the rest of the walk costs no memory.
class CScriptDumpWriter {
public:
    static constexpr size_t kStagingSize = 0x20000;
    static constexpr uint64_t kSizeLimit = 0xFFFFFFFFu;

    explicit CScriptDumpWriter(uint64_t limit = kSizeLimit);
    ~CScriptDumpWriter();
    CScriptDumpWriter(const CScriptDumpWriter&) = delete;
    CScriptDumpWriter& operator=(const CScriptDumpWriter&) = delete;

    // Staging offset of the cursor.
    size_t GetCursor() const { return m_cursor; }
    // Bytes at a staging offset; valid until the next Advance.
    uint8_t* At(size_t offset) { return m_staging.data() + offset; }
    // Moves the cursor on by size zero bytes and returns where they start.
    size_t Advance(size_t size);
    // Whether size more bytes fit at the cursor without growing the staging buffer.
    bool Fits(size_t size) const { return size <= m_staging.size() - m_cursor; }
    // Copies the staged bytes out as a new chunk, clears the staging buffer and returns
    // the copy (owned by the writer until TakeData).
    uint8_t* Flush();
    // Bytes flushed so far.
    uint64_t GetTotal() const { return m_total; }
    size_t GetStagingCapacity() const { return m_staging.size(); }
    // Whether a write would have taken the dump past its limit.
    bool HasFailed() const { return m_failed; }
    // Joins the chunks into one block (malloc, kind 4) and frees them; false when the
    // dump passed its limit or memory runs out.
    bool TakeData(zj::fs::CDataBlock* out);

private:
    uint64_t m_limit;
    bool m_failed = false;
    std::vector<uint8_t> m_staging;
    size_t m_cursor = 0;
    uint64_t m_total = 0;
    std::vector<std::pair<std::unique_ptr<uint8_t[]>, size_t>> m_chunks;
};

// Writes the scene script of sceneId from its file below folder; adds its blocks to
// *blockCount. False (logged) for a text that does not fit a key string or a tree that
// nests too deep.
bool WriteSceneScript(const std::string& sceneId, CScriptDumpWriter& writer, uint32_t* blockCount,
                      const std::u16string& folder);

// Writes the blocks named name among the children of scripts, and among the children of
// their "column" children; *count receives how many were written.
bool CollectBlocks(const zj::core::CSettingsGroup& scripts, std::string_view name, CScriptDumpWriter& writer,
                   uint32_t* count);

// Writes element as a command tree at depth (1 for a tree's root).
bool WriteCommandTree(const zj::core::CSettingsGroup& element, CScriptDumpWriter& writer, uint32_t depth = 1);

// Converts the text of a level XML file and its scene files below folder into a script
// dump of kind 4. False when the text does not parse or a scene's script cannot be written.
bool ConvertScriptXml(const zj::fs::CDataBlock& text, const std::u16string& folder, zj::fs::CDataBlock* out);

} // namespace qe::scripts
