#pragma once

#include <memory>

namespace netlib {

class HttpOperation;

// What an operation asks to be cancelled through: the pool that runs it.
class IHttpOperationCancelHandler {
public:
    virtual void CancelOperation(const std::shared_ptr<HttpOperation>& operation) = 0;

protected:
    // Handlers are owned and destroyed through their own type.
    ~IHttpOperationCancelHandler() = default;
};

} // namespace netlib
