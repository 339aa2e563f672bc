/*
 * Answers hit tests, touches and loading from preset values, while drawing and dependency queries
 * go on to the image base class once noted. The public fields may be changed between calls. Clones
 * copy the answers, the name and the step count and write to the same journal, which must outlive
 * them all.
 */
#pragma once

// A scene object that writes every slot call its scene or group makes into a shared
// journal, as "name:Operation", answering with the values the test sets.
#include "qe/ImageObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qe::test {

class CProbeObject : public CImageObject {
public:
    CProbeObject(CScene& scene, std::string name, std::vector<std::string>& journal)
        : CImageObject(scene), m_name(std::move(name)), m_journal(&journal)
    {
    }

    void Update() override { Note("Update"); }
    bool HitTest(const platform::POINT&) override
    {
        Note("HitTest");
        return hit;
    }
    bool OnTouch(const platform::POINT&) override
    {
        Note("OnTouch");
        return touchAnswer;
    }
    // Ready after stepsToLoad calls.
    bool FinishLoading() override
    {
        Note("FinishLoading");
        // Counted before the comparison, so 1 is ready on the first call and 3 on the third.
        return ++m_steps >= stepsToLoad;
    }
    void Unload() override
    {
        Note("Unload");
        // Loading again after an unload takes the full number of steps.
        m_steps = 0;
    }
    void Draw(zj::graphics::CRenderer& renderer) override
    {
        Note("Draw");
        CImageObject::Draw(renderer);
    }
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override
    {
        Note("GetDependencies");
        // A failing answer returns before the base class can add to the list.
        return dependencyAnswer != zj::core::kResultOk ? dependencyAnswer : CImageObject::GetDependencies(list, id);
    }
    std::unique_ptr<CSceneObject> Clone() const override { return std::unique_ptr<CSceneObject>(new CProbeObject(*this)); }

    bool hit = false;
    bool touchAnswer = false;
    int stepsToLoad = 1;
    zj::core::Result dependencyAnswer = zj::core::kResultOk;

protected:
    CProbeObject(const CProbeObject& other) = default;

private:
    void Note(const char* operation) { m_journal->push_back(m_name + ":" + operation); }

    std::string m_name;
    std::vector<std::string>* m_journal;
    int m_steps = 0;
};

} // namespace qe::test
