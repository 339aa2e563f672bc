/*
 * Holds an event's identity and parameters for EventDispatcher. A named event carries id -1 and a
 * numbered one an empty name; that empty name is what sends a dispatch by id, so EventObject(7)
 * goes to the subscribers of 7.
 */
#include "game/app/EventObject.h"

namespace game {

EventObject::EventObject(const std::string& name) : m_name(name), m_id(-1)
{
}

EventObject::EventObject(const std::string& name, const Value& params) : m_name(name), m_id(-1), m_params(params)
{
}

EventObject::EventObject(int id) : m_id(id)
{
}

EventObject::EventObject(int id, const Value& params) : m_id(id), m_params(params)
{
}

Value& EventObject::operator[](const std::string& key)
{
    return m_params[key];
}

const Value& EventObject::GetParam(const std::string& key) const
{
    return m_params[key];
}

const std::string& EventObject::GetName() const
{
    return m_name;
}

int EventObject::GetId() const
{
    return m_id;
}

Value& EventObject::GetParams()
{
    return m_params;
}

} // namespace game
