#pragma once

// A member that marks, when it goes, that the whole test implementation was destroyed:
// deleting through an interface that lacked a virtual destructor would leave it false.
namespace game::test {

class CDestroyedFlag {
public:
    explicit CDestroyedFlag(bool* destroyed) : m_destroyed(destroyed) {}
    CDestroyedFlag(const CDestroyedFlag&) = delete;
    CDestroyedFlag& operator=(const CDestroyedFlag&) = delete;
    ~CDestroyedFlag() { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

} // namespace game::test
