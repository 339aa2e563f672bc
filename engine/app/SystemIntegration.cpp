/*
 * Fixes the application pointer at construction; the defaulted destructor does not delete it.
 */
#include "engine/app/SystemIntegration.h"

#include "engine/app/Application.h"

namespace zj::core {

CSystemIntegration::CSystemIntegration() : m_application(zj::core::GetApplication())
{
}

CSystemIntegration::~CSystemIntegration() = default;

} // namespace zj::core
