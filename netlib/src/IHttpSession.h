#pragma once

#include "netlib/src/HttpRequest.h"
#include "netlib/src/IHttpOperation.h"

#include <memory>
#include <string>

namespace netlib {

// A named source of HTTP operations; its operations run one after another.
class IHttpSession {
public:
    virtual ~IHttpSession() = default;
    virtual const std::string& GetName() const = 0;
    // The operation is queued before this returns; an empty callback binds nothing.
    virtual std::shared_ptr<IHttpOperation> CreateOperation(HttpRequest request, const HttpStateCallback& callback) = 0;
};

} // namespace netlib
