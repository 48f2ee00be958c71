// The station's exception type: carries a Russian message meant for the operator.
#pragma once

#include <QString>
#include <stdexcept>

class StationError : public std::runtime_error {
public:
    explicit StationError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
