#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace purchase {

// One thing the game sells: named text properties (the store's product id, price texts,
// flags), the game's name for it, and whether it has been saved since its last change.
// Items may be written to and read from a small file of their own.
class CPurchaseItem {
public:
    using Properties = std::map<std::string, std::string>;

    CPurchaseItem() = default;
    CPurchaseItem(const std::string& name, const Properties& properties);
    virtual ~CPurchaseItem() = default;

    // Sets every property with a non-empty key (others are kept).
    virtual void SetProperties(const Properties& properties);
    // Writes the item file when there is a change to write, stamping "saveDate".
    virtual bool Save(const std::string& folder);
    // Sets the properties of the item file, keeping those it does not hold.
    virtual bool Load(const std::string& folder);
    // True when the item file was there and is removed.
    virtual bool Delete(const std::string& folder);

    // Save with the wall clock's time given, in 100-nanosecond ticks since 1970.
    bool SaveAt(const std::string& folder, int64_t wallClockTicks);

    // An empty key is ignored.
    void SetProperty(const std::string& key, const std::string& value);
    bool HasProperty(const std::string& key) const;
    // The empty text when absent.
    std::string GetProperty(const std::string& key) const;
    std::string GetPurchaseId() const;
    const Properties& GetProperties() const { return m_properties; }
    const std::string& GetName() const { return m_name; }
    bool IsSaved() const { return m_saved; }

    // Hand the item's name to the purchase manager.
    bool Buy();
    bool RequestInfo();

    // folder "/" purchase id ".purchase_save"; empty when the purchase id cannot name a
    // file of that folder (empty, "." or "..", or holding a separator or a NUL), since
    // it comes from outside.
    std::string GetFilePath(const std::string& folder) const;

private:
    Properties m_properties;
    std::string m_name;
    bool m_saved = false;
};

} // namespace purchase
