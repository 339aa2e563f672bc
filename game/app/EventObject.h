#pragma once

// One event of an in-game dispatcher: named by a text or numbered by an id, with an
// optional parameter Value of its own.
#include "game/app/Value.h"

#include <string>

namespace game {

class EventObject {
public:
    // A named event (id -1); without params the parameters are null.
    explicit EventObject(const std::string& name);
    EventObject(const std::string& name, const Value& params);
    // A numbered event with an empty name.
    explicit EventObject(int id);
    EventObject(int id, const Value& params);
    virtual ~EventObject() = default;

    // The parameter slot for writing: inserted when the parameters are an object, the
    // shared null Value (so the write is lost) otherwise.
    virtual Value& operator[](const std::string& key);
    // The parameter for reading, the shared null Value when absent.
    virtual const Value& GetParam(const std::string& key) const;
    virtual const std::string& GetName() const;
    virtual int GetId() const;
    virtual Value& GetParams();

private:
    std::string m_name;
    int m_id;
    Value m_params;
};

} // namespace game
