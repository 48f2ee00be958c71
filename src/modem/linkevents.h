// Names of the modem link events as the journal shows them (delivered through OnModemEvent).
#pragma once

#include <QString>

namespace linkevent {

inline QString PortBusy() {
    return QStringLiteral("Ошибка открытия порта модем. Порт занят другим приложением");
}
// Description: " (" + port + ")"; the user may not open the port (ModemLink::PortProblem
// tells what to do).
inline QString PortNoAccess() {
    return QStringLiteral("Нет доступа к порту модема");
}
inline QString PortOpened() {
    return QStringLiteral("Порт модема открыт");
}  // " (" + port + ")"
inline QString WaitingForModem() {
    return QStringLiteral("Ожидание подключения GSM модема");
}
inline QString PortClosed() {
    return QStringLiteral("Порт модема закрыт");
}
inline QString ModemConnected() {
    return QStringLiteral("Связь с модемом установлена");
}
inline QString WaitingForRegistration() {
    return QStringLiteral("Ожидание регистрации модема в сети GSM");
}
inline QString ModemLost() {
    return QStringLiteral("Нет связи с модемом");
}
inline QString Registered() {
    return QStringLiteral("Модем зарегистрирован в сети GSM");
}
inline QString NotRegistered() {
    return QStringLiteral("Нет регистрации в сети GSM");
}
inline QString IncomingCall() {
    return QStringLiteral("Входящий голосовой вызов");
}
inline QString OutgoingCall() {
    return QStringLiteral("Исходящий вызов");
}
inline QString OutgoingCallDone() {
    return QStringLiteral("Исходящий вызов осуществлён успешно");
}
inline QString OutgoingCallFailed() {
    return QStringLiteral("Ошибка исходящего соединения");
}
inline QString SMSSending() {
    return QStringLiteral("Отправка СМС сообщения");
}
inline QString SMSSent() {
    return QStringLiteral("Отправка СМС сообщения осуществлена успешно");
}
inline QString SMSSendFailed() {
    return QStringLiteral("Ошибка при отправке СМС сообщения");
}
// Description: ". Чтение ячейки " + cell + " из " + total + ". Всего СМС в памяти " + used
inline QString IncomingSMS() {
    return QStringLiteral("Входящее СМС");
}
inline QString SMSRead() {
    return QStringLiteral("СМС сообщение прочитано");
}
inline QString SMSUnsupported() {
    return QStringLiteral("Ошибка чтения СМС - кодировка не поддерживается");
}
inline QString IncomingSMSDone() {
    return QStringLiteral("Обработка входящих СМС сообщений завершена");
}
// Description: " (" + port + ")"; the link opens the same port again by itself.
inline QString PortLost() {
    return QStringLiteral("Потеряна связь с портом модема");
}
// Description: " (" + file + ")"; a message that never decoded, kept raw and deleted.
inline QString SMSSavedRaw() {
    return QStringLiteral("Нераспознанное СМС сохранено в файл");
}
// The parts of a long message that came in time, delivered without the missing ones.
inline QString SMSPartsMissing() {
    return QStringLiteral("Длинное СМС получено не полностью");
}
inline QString BalansChecking() {
    return QStringLiteral("Проверка баланса");
}
inline QString BalansChecked() {
    return QStringLiteral("Баланс успешно проверен");
}
inline QString BalansFailed() {
    return QStringLiteral("Ошибка проверки баланса");
}

}  // namespace linkevent
