#pragma once
#include "data/Exceptions.h"

namespace tavo {

// The program's own failure: a Portuguese prefix in front of the platform's message.
class ETavoException : public Exception {
public:
    explicit ETavoException(const QString &AMsg) : Exception(AMsg) {}
    static ETavoException Create(const QString &AMsg) { return ETavoException(AMsg); }
};

} // namespace tavo
