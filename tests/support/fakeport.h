// Test double for the modem worker: a serial port that answers from a script.
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/ansi.h"
#include "modem/serialport.h"

// A port that answers each written command from a script of rules. A rule matches a written
// text by prefix; the newest matching rule wins, so a test overrides the defaults by adding.
// Replies queue up and the next read takes them all, as a real modem's buffer would.
class FakePort : public SerialPort {
public:
    using Responder = std::function<QString(const QString& written)>;

    void on(const QString& prefix, const QString& reply) {
        rules.emplace_back(prefix, [reply](const QString&) { return reply; });
    }
    void on(const QString& prefix, Responder responder) {
        rules.emplace_back(prefix, std::move(responder));
    }
    // Replies to `prefix` in turn; the last one repeats.
    void sequence(const QString& prefix, QStringList replies) {
        auto index = std::make_shared<int>(0);
        rules.emplace_back(prefix, [replies, index](const QString&) {
            const QString reply = replies.value(std::min<int>(*index, replies.size() - 1));
            ++*index;
            return reply;
        });
    }
    // Something the modem says on its own (an unsolicited "RING").
    void push(const QString& text) { pending += text; }

    // Written texts that start with `prefix`.
    QStringList sent(const QString& prefix = QString()) const {
        QStringList out;
        for (const QString& w : written)
            if (w.startsWith(prefix)) out << w;
        return out;
    }

    bool open(const QString&, int) override {
        if (unplugged) return false;
        ++opens;
        opened = true;
        if (afterOpen) afterOpen();
        return true;
    }
    void close() override {
        if (!opened) return;
        if (beforeClose) beforeClose();
        opened = false;
    }
    bool isOpen() const override { return opened; }
    bool write(const QByteArray& data) override {
        const QString text = ansi::Decode(data);
        if (unplugged) return false;
        pending += std::exchange(later, QString());
        written << text;
        if (silent) return true;
        for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
            if (text.startsWith(it->first)) {
                pending += it->second(text);
                break;
            }
        }
        return true;
    }
    QByteArray read(int maxCount) override {
        ++reads;
        if (unplugged) return {};
        const QByteArray bytes = ansi::Encode(pending.left(maxCount));
        pending = pending.mid(maxCount);
        return bytes;
    }
    bool setDtr(bool) override { return false; }
    bool setRts(bool) override { return false; }
    bool ringIndicator() override { return ring; }
    QString errorString() const override { return QString(); }
    bool lost() const override { return opened && unplugged; }

    std::vector<std::pair<QString, Responder>> rules;
    QStringList written;
    QString pending;
    QString later;  // a slow reply: it arrives only once the next command has been written
    bool opened = false;
    bool silent = false;     // the modem stopped answering
    bool ring = false;       // the ring indicator line
    bool unplugged = false;  // the device is gone: the open port is lost, opening fails
    int reads = 0;
    int opens = 0;
};
