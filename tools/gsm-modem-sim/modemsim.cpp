// AT command interpreter, SMS memory, calls and control commands of the modem simulator.
#include "modemsim.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "simpdu.h"

namespace gsmsim {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr int kDefaultAnswerMs = 2000;
constexpr int kDefaultDropMs = 1000;
constexpr int kRingIntervalMs = 3000;

QString Unquote(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool ParseInt(const QString& text, int* value) {
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

bool IsHexText(const QString& text) {
    if (text.size() % 2) return false;
    for (QChar ch : text)
        if (!ch.isDigit() && (ch.toUpper() < QLatin1Char('A') || ch.toUpper() > QLatin1Char('F')))
            return false;
    return true;
}

// Splits "a,\"b,c\",d" at the commas outside quotes.
QStringList SplitArguments(const QString& text) {
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('"')) quoted = !quoted;
        if (ch == QLatin1Char(',') && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    parts << current;
    return parts;
}

}  // namespace

int ModemSim::Storage::used() const {
    int n = 0;
    for (const auto& cell : cells)
        if (cell) ++n;
    return n;
}

ModemSim::ModemSim(QObject* parent) : QObject(parent) {
    storages_[QStringLiteral("SM")].cells.resize(20);
    storages_[QStringLiteral("ME")].cells.resize(20);
}

ModemSim::~ModemSim() {
    delete notifier_;
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

// Records the moment that every reply deadline is measured from; sendReply and flushReplies
// subtract it, so it must be set before the terminal starts producing input.
bool ModemSim::start(QString* error) {
    clockStart_ = QDateTime::currentMSecsSinceEpoch();
    return openTerminal(error);
}

bool ModemSim::openTerminal(QString* error) {
    // The master is non-blocking so that readMaster's loop ends with a failed read as soon as the
    // buffered input is used up, instead of waiting for more.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(strerror(errno));
        return false;
    }
    // ptsname gives the path the station opens; it is stored in portPath_ and is what the --link
    // name points at.
    const char* name = ptsname(master_);
    if (!name) {
        *error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    portPath_ = QString::fromLocal8Bit(name);
    // Raw from the start, so nothing is echoed or translated before the station opens it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ >= 0) {
        termios tio{};
        if (tcgetattr(slave_, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(slave_, TCSANOW, &tio);
        }
    }
    // Each time the master becomes readable, readMaster drains it; the notifier is deleted before
    // the descriptor is closed in closeTerminal and in the destructor.
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readMaster(); });
    plugged_ = true;
    relink();
    return true;
}

// Unplugged: the terminal goes away under the station, and so does its fixed name.
void ModemSim::closeTerminal() {
    // The pending replies, a half-typed line and an unfinished PDU entry are dropped, so nothing
    // meant for the old terminal reaches the one a later replug creates.
    delete notifier_;
    notifier_ = nullptr;
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    plugged_ = false;
    replies_.clear();
    lineBuffer_.clear();
    pduEntry_ = false;
    if (!linkPath_.isEmpty()) QFile::remove(linkPath_);
}

void ModemSim::relink() {
    // With no --link name this does nothing; otherwise the old entry is removed first, so the link
    // is made afresh toward the current terminal name.
    if (linkPath_.isEmpty()) return;
    QFile::remove(linkPath_);
    QFile::link(portPath_, linkPath_);
}

void ModemSim::readMaster() {
    char buffer[512];
    // Every byte read is handed to handleByte in order; the loop stops when read returns zero or
    // fails, which on the non-blocking master means nothing more is waiting.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) handleByte(buffer[i]);
    }
}

void ModemSim::handleByte(char byte) {
    // While a PDU is being typed after AT+CMGS, Ctrl-Z sends it and Esc abandons it; CR and LF are
    // ignored and the hex text is capped at 1024 bytes, with any excess silently dropped.
    if (pduEntry_) {
        if (byte == kCtrlZ || byte == kEscape) {
            finishPduEntry(byte == kCtrlZ);
        } else if (byte != '\r' && byte != '\n' && pduBuffer_.size() < 1024) {
            pduBuffer_.append(byte);
            if (echo_) send(QByteArray(1, byte));
        }
        return;
    }
    // In command mode every byte except Ctrl-Z and Esc is echoed, the closing CR included, before
    // it is interpreted.
    if (echo_ && byte != kCtrlZ && byte != kEscape) send(QByteArray(1, byte));
    if (byte == '\r') {
        const QString line = QString::fromLatin1(lineBuffer_);
        lineBuffer_.clear();
        executeLine(line);
    } else if (byte == '\b') {
        lineBuffer_.chop(1);
    } else if (byte != '\n' && byte != kCtrlZ && byte != kEscape && lineBuffer_.size() < 4096) {
        lineBuffer_.append(byte);
    }
}

void ModemSim::record(const QString& line) {
    log_ << line;
}

void ModemSim::send(const QByteArray& bytes) {
    // Silent mode drops all output, unsolicited lines included, and a negative master_ means the
    // terminal is unplugged.
    if (silent_ || master_ < 0) return;
    // Nobody reading the terminal must not stall the simulator: drop what does not fit.
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A partial write advances done and is retried; a failed or zero write abandons the rest
        // of the bytes.
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) break;
        done += n;
    }
}

void ModemSim::sendReply(const QByteArray& bytes, int delayMs) {
    // Times are milliseconds since start. Taking the maximum with lastReplyDue_ keeps replies in
    // order: a 500 ms reply queued at 1000 is due at 1500, and an undelayed reply arriving at 1100
    // is also held until 1500.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() - clockStart_;
    const qint64 due = std::max(now + delayMs, lastReplyDue_);
    lastReplyDue_ = due;
    // The reply goes out at once only when it is already due and nothing is still waiting ahead of
    // it.
    if (due <= now && replies_.isEmpty()) {
        send(bytes);
        return;
    }
    replies_.append({due, bytes});
    // Only the first queued reply starts a timer; flushReplies rearms itself for whatever remains,
    // so a second timer would only cause an extra wake-up.
    if (replies_.size() == 1) QTimer::singleShot(int(due - now), this, [this] { flushReplies(); });
}

// A busy module answers in order: each reply after the one before it.
void ModemSim::flushReplies() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch() - clockStart_;
    while (!replies_.isEmpty() && replies_.first().first <= now) send(replies_.takeFirst().second);
    if (!replies_.isEmpty())
        QTimer::singleShot(int(replies_.first().first - now), this, [this] { flushReplies(); });
}

int ModemSim::replyDelay(const QStringList& commands) const {
    // The "*" entry is the delay for any command with no entry of its own, and a bare "AT" line
    // with no commands uses the "AT" entry.
    const int fallback = delays_.value(QStringLiteral("*"), 0);
    if (commands.isEmpty()) return delays_.value(QStringLiteral("AT"), fallback);
    int delay = 0;
    for (const QString& command : commands) {
        QString key;
        // Extended commands are keyed by their name without arguments or query mark ("+CREG?"
        // becomes "+CREG"), while basic ones are keyed by "AT" plus their first letter only, so
        // "E0V1" becomes "ATE".
        if (command.startsWith(QLatin1Char('+'))) {
            key = command.section(QLatin1Char('='), 0, 0).toUpper().trimmed();
            if (key.endsWith(QLatin1Char('?'))) key.chop(1);
        } else {
            key = QStringLiteral("AT") + command.left(1).toUpper();
        }
        // The whole line waits for its slowest command: with +CMGR at 500 and * at 100,
        // "AT+CMGR=1;E0" is answered after 500 ms.
        delay = std::max(delay, delays_.value(key, fallback));
    }
    return delay;
}

void ModemSim::sendLine(const QString& line) {
    // Unsolicited lines are written straight away and are not queued behind pending replies.
    send("\r\n" + line.toLatin1() + "\r\n");
}

QString ModemSim::normaliseStorage(const QString& name) const {
    // Quoted and unquoted names are both accepted, "MT" is taken as "ME", and an unknown name
    // yields an empty string, which callers test with isEmpty.
    const QString plain = Unquote(name).toUpper();
    if (plain == QLatin1String("MT")) return QStringLiteral("ME");
    return storages_.contains(plain) ? plain : QString();
}

ModemSim::Storage& ModemSim::storage(const QString& name) {
    // operator[] creates an empty memory with no cells when the name is unknown; callers pass
    // names already checked by normaliseStorage or currentStorage_.
    return storages_[name];
}

void ModemSim::executeLine(const QString& raw) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) return;
    // The line is logged before the silent check, so the log shows what the station sent even
    // while the modem stays silent.
    record(line);
    if (silent_) return;
    // Lines that do not begin with AT are only logged and get no reply.
    if (!line.startsWith(QLatin1String("AT"), Qt::CaseInsensitive)) return;
    const QString body = line.mid(2);

    // Commands of one line: extended ones separated by ";", a dial command takes the rest.
    QStringList commands;
    int pos = 0;
    // "ATE0+CMGF=0;+CSQ" splits into "E0", "+CMGF=0" and "+CSQ"; a semicolon inside quotes stays
    // part of an extended command, and empty pieces between semicolons are skipped.
    while (pos < body.size()) {
        if (body[pos] == QLatin1Char(';')) {
            ++pos;
            continue;
        }
        int end = pos;
        if (body[pos] == QLatin1Char('+')) {
            bool quoted = false;
            while (end < body.size() && (quoted || body[end] != QLatin1Char(';'))) {
                if (body[end] == QLatin1Char('"')) quoted = !quoted;
                ++end;
            }
        } else {
            while (end < body.size() && body[end] != QLatin1Char('+') &&
                   body[end] != QLatin1Char(';')) {
                // A D takes everything up to the end of the line, so the ";" that marks a voice
                // call in "ATD123;" stays with the number.
                if (body[end].toUpper() == QLatin1Char('D')) {
                    end = int(body.size());
                    break;
                }
                ++end;
            }
        }
        commands << body.mid(pos, end - pos);
        pos = end;
    }

    QStringList info;
    QString failure;
    bool ok = true;
    // Execution stops at the first failure, or once +CMGS starts PDU entry; commands after either
    // point are never run.
    for (const QString& command : commands) {
        ok = executeCommand(command, &info, &failure);
        if (!ok || pduEntry_) break;
    }
    QByteArray reply;
    for (const QString& l : info) reply += "\r\n" + l.toLatin1() + "\r\n";
    // During PDU entry the reply ends in the "> " prompt with no final result; otherwise in OK or
    // the failing command's result text, after any information lines.
    if (pduEntry_)
        reply += "\r\n> ";
    else
        reply += "\r\n" + (ok ? QByteArray("OK") : failure.toLatin1()) + "\r\n";
    sendReply(reply, replyDelay(commands));
}

bool ModemSim::executeCommand(const QString& command, QStringList* info, QString* failure) {
    *failure = QStringLiteral("ERROR");
    if (!command.startsWith(QLatin1Char('+'))) return executeBasic(command, info, failure);

    const int eq = int(command.indexOf(QLatin1Char('=')));
    // The name is upper-cased, so "+cmgf?" is accepted; a query has "?" before any "=", while a
    // test is the argument text "?" itself, as in "+CPMS=?".
    const QString name = (eq < 0 ? command : command.left(eq)).toUpper().trimmed();
    const QString args = eq < 0 ? QString() : command.mid(eq + 1).trimmed();
    const bool query = name.endsWith(QLatin1Char('?'));
    const QString base = query ? name.chopped(1) : name;
    const bool test = args == QLatin1String("?");

    if (base == QLatin1String("+CMGF")) {
        // Setting the format is accepted and has no effect: the query always reports mode 0.
        if (query) *info << QStringLiteral("+CMGF: 0");
        if (test) *info << QStringLiteral("+CMGF: (0,1)");
        return true;
    }
    if (base == QLatin1String("+CREG")) {
        if (query) *info << QStringLiteral("+CREG: 0,%1").arg(registration_);
        return true;
    }
    if (base == QLatin1String("+CSQ")) {
        *info << QStringLiteral("+CSQ: %1,99").arg(signal_);
        return true;
    }
    if (base == QLatin1String("+CPMS")) {
        if (test) {
            *info << QStringLiteral("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")");
            return true;
        }
        if (query) {
            // The query repeats the current memory with its used and total counts for all three
            // places.
            const Storage& s = storage(currentStorage_);
            const QString one = QStringLiteral("\"%1\",%2,%3")
                                    .arg(currentStorage_)
                                    .arg(s.used())
                                    .arg(s.cells.size());
            *info << QStringLiteral("+CPMS: %1,%1,%1").arg(one);
            return true;
        }
        // Only the first argument selects the memory, and every place in the answer repeats it:
        // choosing "ME" with 3 of 20 cells used answers "+CPMS: 3,20,3,20,3,20". In strict mode
        // the name must be quoted.
        const QStringList parts = SplitArguments(args);
        const QString chosen = normaliseStorage(parts.value(0));
        const QString first = parts.value(0).trimmed();
        const bool quoted = first.startsWith(QLatin1Char('"')) && first.endsWith(QLatin1Char('"'));
        if (chosen.isEmpty() || (strict_ && !quoted)) {
            *failure = QStringLiteral("+CMS ERROR: 302");
            return false;
        }
        currentStorage_ = chosen;
        const Storage& s = storage(chosen);
        *info << QStringLiteral("+CPMS: %1,%2,%1,%2,%1,%2").arg(s.used()).arg(s.cells.size());
        return true;
    }
    if (base == QLatin1String("+CMGR") || base == QLatin1String("+CMGD")) {
        int index = 0;
        Storage& s = storage(currentStorage_);
        const QStringList parts = SplitArguments(args);
        // Indexes are 1-based and must fall within the current memory's cell count; an empty cell
        // inside that range still counts as valid.
        if (!ParseInt(parts.value(0), &index) || index < 1 || index > int(s.cells.size())) {
            *failure = QStringLiteral("+CMS ERROR: 321");
            return false;
        }
        auto& cell = s.cells[index - 1];
        if (base == QLatin1String("+CMGD")) {
            int flag = 0;
            if (parts.size() > 1) ParseInt(parts[1], &flag);
            // The index is checked even when a flag is given. A flag of 0 clears just that cell; 4
            // clears every cell; any other flag clears every cell whose status is 1, meaning
            // already read.
            if (flag == 0) {
                cell.reset();
            } else {
                for (auto& c : s.cells)
                    if (c && (flag == 4 || c->status == 1)) c.reset();
            }
            return true;
        }
        // Reading an empty cell answers only OK; reading a filled one marks it read, so a second
        // read reports status 1.
        if (cell) {
            *info << QStringLiteral("+CMGR: %1,,%2").arg(cell->status).arg(TpduLength(cell->pdu));
            *info << cell->pdu;
            cell->status = 1;
        }
        return true;
    }
    if (base == QLatin1String("+CMGL")) {
        Storage& s = storage(currentStorage_);
        // The listing ignores its argument and shows every filled cell with its 1-based index,
        // marking each one read as it goes.
        for (int i = 0; i < int(s.cells.size()); ++i) {
            auto& cell = s.cells[i];
            if (!cell) continue;
            *info << QStringLiteral("+CMGL: %1,%2,,%3")
                         .arg(i + 1)
                         .arg(cell->status)
                         .arg(TpduLength(cell->pdu));
            *info << cell->pdu;
            cell->status = 1;
        }
        return true;
    }
    if (base == QLatin1String("+CMGS")) {
        int length = 0;
        // The argument is the TPDU length in octets, 1 to 180; it is kept in pduLength_ and
        // checked against the decoded PDU once Ctrl-Z arrives.
        if (!ParseInt(args, &length) || length < 1 || length > 180) return false;
        pduEntry_ = true;
        pduLength_ = length;
        pduBuffer_.clear();
        return true;
    }
    if (base == QLatin1String("+CLCC")) {
        if (call_) {
            // There is at most one call, always reported as index 1; the number type is 145 when
            // the number starts with "+" and 129 otherwise.
            const bool international = call_->number.startsWith(QLatin1Char('+'));
            *info << QStringLiteral("+CLCC: 1,%1,%2,0,0,\"%3\",%4")
                         .arg(call_->direction)
                         .arg(call_->state)
                         .arg(call_->number)
                         .arg(international ? 145 : 129);
        }
        return true;
    }
    if (base == QLatin1String("+CUSD")) {
        if (query) {
            *info << QStringLiteral("+CUSD: 1");
            return true;
        }
        const QStringList parts = SplitArguments(args);
        int mode = 0;
        ParseInt(parts.value(0), &mode);
        // Modes other than 1, or a mode 1 request without a string, are accepted with no answer
        // following.
        if (mode != 1 || parts.size() < 2) return true;
        const QString code = parts[1].trimmed();
        if (strict_ && !(code.size() >= 2 && code.startsWith(QLatin1Char('"')) &&
                         code.endsWith(QLatin1Char('"'))))
            return false;  // TS 27.007: the string is quoted
        if (!registered()) {
            *failure = QStringLiteral("+CME ERROR: 30");
            return false;
        }
        // Only OK goes out now; the +CUSD result arrives later as an unsolicited line from
        // answerUssd.
        answerUssd();
        return true;
    }
    if (base == QLatin1String("+CNMI")) {
        if (!query && !test) {
            int mt = 0;
            // Only the second parameter, the one for new messages, is kept; a missing or
            // non-numeric value leaves the current mode unchanged. The query reports fixed values
            // around it.
            if (ParseInt(SplitArguments(args).value(1), &mt)) newMessageMode_ = mt;
        }
        if (query) *info << QStringLiteral("+CNMI: 2,%1,0,0,0").arg(newMessageMode_);
        return true;
    }
    if (base == QLatin1String("+CLIP")) {
        // Only the exact argument "1" turns caller identification on, and any other argument turns
        // it off.
        if (!query && !test) clip_ = args.trimmed() == QLatin1String("1");
        if (query) *info << QStringLiteral("+CLIP: %1,1").arg(clip_ ? 1 : 0);
        return true;
    }
    if (base == QLatin1String("+CPIN")) {
        if (query) *info << QStringLiteral("+CPIN: READY");
        return true;
    }
    if (base == QLatin1String("+CSCA")) {
        if (query) *info << QStringLiteral("+CSCA: \"%1\",145").arg(serviceCentre_);
        return true;
    }
    if (base == QLatin1String("+CGMI")) {
        *info << QStringLiteral("SIMULATED");
        return true;
    }
    if (base == QLatin1String("+CGMM")) {
        *info << QStringLiteral("gsm-modem-sim");
        return true;
    }
    if (base == QLatin1String("+CGSN")) {
        *info << QStringLiteral("490154203237518");
        return true;
    }
    // These commands are accepted and change nothing.
    if (base == QLatin1String("+CMEE") || base == QLatin1String("+CNMA") ||
        base == QLatin1String("+CSMS"))
        return true;
    // Any other extended command fails with the preset ERROR.
    return false;
}

// The operator's USSD answer, a while after the request.
void ModemSim::answerUssd() {
    // The balance text is read when the timer fires, so a balance change made in the meantime is
    // what gets sent. In UCS2 mode each UTF-16 unit becomes four upper-case hex digits, so "A"
    // becomes "0041". The timer is not cancelled by unplugging or by silent mode.
    QTimer::singleShot(ussdDelayMs_, this, [this] {
        QString text = balanceText_;
        if (ussdUcs2_) {
            text.clear();
            for (QChar ch : balanceText_)
                text += QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        }
        sendLine(QStringLiteral("+CUSD: 0,\"%1\",%2").arg(text).arg(ussdUcs2_ ? 72 : 15));
    });
}

bool ModemSim::executeBasic(QString command, QStringList* info, QString* failure) {
    int pos = 0;
    // Reads the digits that follow the current letter, moving pos past them; it returns an empty
    // string when none follow.
    auto number = [&]() {
        int start = pos;
        while (pos < command.size() && command[pos].isDigit()) ++pos;
        return command.mid(start, pos - start);
    };
    // Letters are taken one at a time with their optional number, so "E0V1" runs E with "0" and
    // then V with "1"; spaces are skipped.
    while (pos < command.size()) {
        const QChar letter = command[pos++].toUpper();
        if (letter == QLatin1Char(' ')) continue;
        // D hands the rest of the command to dial, so no letters after it are interpreted here.
        if (letter == QLatin1Char('D')) return dial(command.mid(pos), info, failure);
        if (letter == QLatin1Char('&')) {
            // &F restores echo; any other & command is skipped along with its digits.
            if (pos < command.size() && command[pos].toUpper() == QLatin1Char('F')) echo_ = true;
            ++pos;
            number();
            continue;
        }
        if (letter == QLatin1Char('S')) {
            number();
            // An S register query always answers "000", and a value set with "=" is read and then
            // discarded.
            if (pos < command.size() && command[pos] == QLatin1Char('?')) {
                ++pos;
                *info << QStringLiteral("000");
            } else if (pos < command.size() && command[pos] == QLatin1Char('=')) {
                ++pos;
                number();
            }
            continue;
        }
        const QString value = number();
        switch (letter.unicode()) {
            case 'E':
                // E with no digits gives toInt of an empty string, which is 0, so a plain "ATE"
                // turns echo off.
                echo_ = value.toInt() != 0;
                break;
            case 'Z':
                echo_ = true;
                break;
            case 'H':
                // Hanging up sends no result line of its own, since the OK for the whole line
                // comes from executeLine.
                endCall(nullptr);
                break;
            case 'I':
                *info << QStringLiteral("GSM modem simulator");
                break;
            case 'A':
                // Only an incoming call can be answered. Raising the generation stops the pending
                // ring timer, so no more RINGs and no give-up ending follow.
                if (!call_ || call_->direction != 1) {
                    *failure = QStringLiteral("NO CARRIER");
                    return false;
                }
                call_->state = 0;
                ++callGeneration_;
                break;
            case 'V':
            case 'Q':
            case 'X':
            case 'L':
            case 'M':
                break;
            default:
                return false;
        }
    }
    return true;
}

bool ModemSim::dial(const QString& target, QStringList* info, QString* failure) {
    QString number = target.trimmed();
    // A trailing ";" marks a voice call, the only kind this modem connects; without it a number
    // fails with NO CARRIER.
    const bool voice = number.endsWith(QLatin1Char(';'));
    if (voice) number.chop(1);
    number = number.trimmed();
    // Registration is checked first, so service codes also fail with NO CARRIER while
    // unregistered.
    if (!registered()) {
        *failure = QStringLiteral("NO CARRIER");
        return false;
    }
    // A service code dialled as a call: the operator's answer comes back as a quoted line.
    if ((number.startsWith(QLatin1Char('*')) || number.startsWith(QLatin1Char('#'))) &&
        number.endsWith(QLatin1Char('#'))) {
        // Some modules turn it into USSD: "OK" at once, the answer later as +CUSD.
        if (dialUssd_)
            answerUssd();
        else
            *info << QStringLiteral("\"%1\"").arg(balanceText_);
        return true;
    }
    // A second call while one exists, or an empty number, fails with plain ERROR.
    if (call_ || number.isEmpty()) return false;
    if (!voice) {
        *failure = QStringLiteral("NO CARRIER");
        return false;
    }
    // The call starts with +CLCC direction 0 and state 2, becoming state 3 after at most 200 ms,
    // or sooner when the plan's first delay is shorter.
    call_ = Call{0, 2, number};
    const int generation = ++callGeneration_;
    // The plan and its two delays are copied before being reset to the defaults, so the timers
    // below use what the control command set.
    const CallPlan plan = plan_;
    const int first = planFirstMs_;
    const int second = planSecondMs_;
    // The plan holds for one call; the next one is answered and dropped as an object does.
    plan_ = CallPlan::Answer;
    planFirstMs_ = kDefaultAnswerMs;
    planSecondMs_ = kDefaultDropMs;

    // Each timer checks that the call is still the one it was made for; hanging up, or any later
    // call, raises callGeneration_ and turns the pending timers into no-ops.
    auto alive = [this, generation] { return call_ && callGeneration_ == generation; };
    QTimer::singleShot(qMin(200, first), this, [this, alive] {
        if (alive() && call_->state == 2) call_->state = 3;
    });
    switch (plan) {
        case CallPlan::Answer:
            QTimer::singleShot(first, this, [this, alive, second] {
                if (!alive()) return;
                call_->state = 0;
                // Becoming active does not change the generation, so the drop timer ends this call
                // with NO CARRIER second ms after it was answered, unless it has been hung up
                // first.
                const int answered = callGeneration_;
                QTimer::singleShot(second, this, [this, answered] {
                    if (call_ && callGeneration_ == answered) endCall("NO CARRIER");
                });
            });
            break;
        case CallPlan::Busy:
            QTimer::singleShot(first, this, [this, alive] {
                if (alive()) endCall("BUSY");
            });
            break;
        case CallPlan::NoCarrier:
            QTimer::singleShot(first, this, [this, alive] {
                if (alive()) endCall("NO CARRIER");
            });
            break;
        case CallPlan::NoAnswer:
            // With no answer planned, the call stays in state 3 until the station hangs up.
            break;
    }
    return true;
}

void ModemSim::endCall(const char* result) {
    // Raising the generation cancels every timer still waiting on the old call, including the ring
    // timer; a null result sends no line.
    call_.reset();
    ++callGeneration_;
    ringsLeft_ = 0;
    if (result) sendLine(QString::fromLatin1(result));
}

void ModemSim::sendRing() {
    // Only an incoming call that is still ringing produces RINGs, so answering with ATA, which
    // sets state 0, stops them.
    if (!call_ || call_->direction != 1 || call_->state != 4) return;
    sendLine(QStringLiteral("RING"));
    if (clip_) sendLine(QStringLiteral("+CLIP: \"%1\",145").arg(call_->number));
    const int generation = callGeneration_;
    // With TIMES 3, ringsLeft_ goes 3 to 2 to 1 to 0 over three RINGs; the last timer finds no
    // more to send and ends the call quietly 3 s after the last RING.
    const bool more = --ringsLeft_ > 0;
    QTimer::singleShot(kRingIntervalMs, this, [this, generation, more] {
        if (!call_ || callGeneration_ != generation) return;
        if (more)
            sendRing();
        else
            endCall(nullptr);  // the caller gave up
    });
}

void ModemSim::finishPduEntry(bool sendIt) {
    pduEntry_ = false;
    // The typed hex is trimmed and upper-cased before it is logged and decoded; an Esc logs it
    // with an "<Esc>" marker and sends nothing.
    const QString pdu = QString::fromLatin1(pduBuffer_).trimmed().toUpper();
    pduBuffer_.clear();
    record(pdu + (sendIt ? QStringLiteral("<Ctrl-Z>") : QStringLiteral("<Esc>")));
    if (!sendIt || silent_) return;
    const SubmitPdu submit = DecodeSubmitPdu(pdu);
    // The checks run in order: the PDU must decode and its TPDU length must match the AT+CMGS
    // argument, then the modem must be registered, then a requested failure is used up by this one
    // attempt.
    if (!submit.valid || submit.tpduLength != pduLength_) {
        sendLine(QStringLiteral("+CMS ERROR: 304"));
        return;
    }
    if (!registered()) {
        sendLine(QStringLiteral("+CMS ERROR: 331"));
        return;
    }
    if (failNextSubmit_) {
        failNextSubmit_ = false;
        sendLine(QStringLiteral("+CMS ERROR: 500"));
        return;
    }
    submitted_ << pdu;
    // The reference is raised before it is reported and wraps from 255 to 0. The result goes out
    // at once through send, without any reply delay.
    messageReference_ = (messageReference_ + 1) % 256;
    send(QStringLiteral("\r\n+CMGS: %1\r\n\r\nOK\r\n").arg(messageReference_).toLatin1());
}

QString ModemSim::Usage() {
    // The help text for the control commands below; help returns it line by line, followed by
    // "ok".
    return QStringLiteral(
        "Control commands (one a line on standard input; each answer ends with a line\n"
        "starting with \"ok\" or \"error:\"):\n"
        "  sms PHONE DATA [cell=N] [mem=SM|ME] [coding=8bit|7bit|ucs2] [time=YYMMDDhhmmss]\n"
        "      put a received SMS into memory; PHONE with \"+\" is international; DATA is\n"
        "      hex octets for 8bit, a text (no blanks) for 7bit and ucs2; answers \"ok cell N\"\n"
        "      (or \"ok direct\" when +CNMI asks for direct delivery); more options:\n"
        "      udh=REF/COUNT/NUMBER or udh16=... a part of a long message, dcs=HH the coding\n"
        "      octet, centre=none no centre address, cut=N only the first N hex digits\n"
        "  delay NAME MS          reply delay of a command (+CMGR, +CREG, ATE, AT, * for all)\n"
        "  delay clear            replies at once again\n"
        "  cnmi MT                new messages: 0 stored, 1 stored with +CMTI, 2 sent as +CMT\n"
        "  strict on|off          memory names and USSD strings must be quoted\n"
        "  dial-ussd on|off       a dialled service code answers OK and later +CUSD\n"
        "  unplug | replug        the terminal goes away and comes back (a new one, the\n"
        "                         --link name follows it)\n"
        "  ring PHONE [TIMES]     an incoming voice call: RING every 3 s, TIMES times (3)\n"
        "  reg STATUS             network registration 0..5 (1 home, 5 roaming)\n"
        "  csq N                  signal quality 0..31, 99 unknown\n"
        "  call answer MS drop MS | call busy MS | call nocarrier MS | call noanswer\n"
        "                         how the next outgoing voice call goes (default: answer\n"
        "                         after 2000 ms, drop 1000 ms later)\n"
        "  balance TEXT           the operator's balance answer (+CUSD and dialled codes)\n"
        "  ussd-delay MS          delay of the +CUSD answer (300)\n"
        "  ussd-coding gsm|ucs2   +CUSD text as is (coding 15) or as UCS2 hex (coding 72)\n"
        "  submit-fail            the next AT+CMGS answers +CMS ERROR: 500\n"
        "  silent on|off          stop or resume answering anything\n"
        "  memsize [SM|ME] N      number of cells of a memory (20)\n"
        "  memory [SM|ME]         list the cells\n"
        "  log [clear]            what the modem received, one line each\n"
        "  sent [clear]           the SMS-SUBMIT PDUs accepted, one a line\n"
        "  state                  registration, signal, echo, call, silence\n"
        "  help | quit");
}

QStringList ModemSim::control(const QString& line) {
    // Words are split on single spaces with empty pieces dropped, so repeated blanks do not
    // matter; the verb is matched in lower case.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    const QString verb = words[0].toLower();
    // Every answer ends with a line beginning with "ok" or "error:", which tells the controlling
    // side where the answer stops.
    auto error = [](const QString& why) { return QStringList{QStringLiteral("error: ") + why}; };
    int value = 0;

    if (verb == QLatin1String("help"))
        return Usage().split(QLatin1Char('\n')) << QStringLiteral("ok");
    if (verb == QLatin1String("quit")) {
        // Quitting is deferred to the event loop, so the "ok" is returned to the caller before
        // onQuit runs.
        if (onQuit) QTimer::singleShot(0, this, [this] { onQuit(); });
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("sms")) return controlSms(words);
    if (verb == QLatin1String("call")) return controlCall(words);
    if (verb == QLatin1String("ring")) {
        if (words.size() < 2) return error(QStringLiteral("ring PHONE [TIMES]"));
        // Only one call can exist at a time, so a ring is refused while any call is in progress.
        if (call_) return error(QStringLiteral("a call is in progress"));
        int times = 3;
        if (words.size() > 2 && (!ParseInt(words[2], &times) || times < 1))
            return error(QStringLiteral("bad TIMES"));
        // An incoming call starts in +CLCC state 4 with direction 1; raising the generation makes
        // sure no timer from an earlier call touches it.
        call_ = Call{1, 4, words[1]};
        ++callGeneration_;
        ringsLeft_ = times;
        sendRing();
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("reg") || verb == QLatin1String("csq") ||
        verb == QLatin1String("ussd-delay")) {
        // reg, csq and ussd-delay share the check for a single non-negative number, and each then
        // applies its own range.
        if (words.size() != 2 || !ParseInt(words[1], &value) || value < 0)
            return error(verb + QStringLiteral(" needs a number"));
        if (verb == QLatin1String("reg")) {
            if (value > 5) return error(QStringLiteral("registration status is 0..5"));
            registration_ = value;
        } else if (verb == QLatin1String("csq")) {
            if (value > 31 && value != 99) return error(QStringLiteral("signal is 0..31 or 99"));
            signal_ = value;
        } else {
            ussdDelayMs_ = value;
        }
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("balance")) {
        // The text is taken from the raw line instead of the split words, so the spaces inside the
        // balance text are kept exactly as typed.
        const int at = int(line.indexOf(QLatin1String("balance"), 0, Qt::CaseInsensitive));
        balanceText_ = line.mid(at + 7).trimmed();
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("ussd-coding")) {
        if (words.size() != 2 ||
            (words[1] != QLatin1String("gsm") && words[1] != QLatin1String("ucs2")))
            return error(QStringLiteral("ussd-coding gsm|ucs2"));
        ussdUcs2_ = words[1] == QLatin1String("ucs2");
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("delay")) {
        if (words.size() == 2 && words[1] == QLatin1String("clear")) {
            delays_.clear();
            return {QStringLiteral("ok")};
        }
        // Delays run from 0 to 60000 ms. A leading "AT" is removed from "AT+..." names so they
        // match the "+CMGR" form that replyDelay uses, while names such as "ATE" and "AT" are kept
        // as given.
        if (words.size() != 3 || !ParseInt(words[2], &value) || value < 0 || value > 60000)
            return error(QStringLiteral("delay NAME MS | delay clear"));
        QString name = words[1].toUpper();
        if (name.startsWith(QLatin1String("AT+"))) name = name.mid(2);
        delays_[name] = value;
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("cnmi")) {
        if (words.size() != 2 || !ParseInt(words[1], &value) || value < 0 || value > 3)
            return error(QStringLiteral("cnmi 0..3"));
        newMessageMode_ = value;
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("strict") || verb == QLatin1String("dial-ussd")) {
        if (words.size() != 2 ||
            (words[1] != QLatin1String("on") && words[1] != QLatin1String("off")))
            return error(verb + QStringLiteral(" on|off"));
        (verb == QLatin1String("strict") ? strict_ : dialUssd_) = words[1] == QLatin1String("on");
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("unplug")) {
        if (!plugged_) return error(QStringLiteral("already unplugged"));
        closeTerminal();
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("replug")) {
        if (plugged_) return error(QStringLiteral("not unplugged"));
        QString why;
        // Opening gives a new terminal name and relinks the --link name; the answer reports the
        // new path after "ok".
        if (!openTerminal(&why)) return error(why);
        // A module that comes back has forgotten the station's settings.
        echo_ = true;
        newMessageMode_ = 0;
        return {QStringLiteral("ok ") + portPath_};
    }
    if (verb == QLatin1String("submit-fail")) {
        failNextSubmit_ = true;
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("silent")) {
        if (words.size() != 2 ||
            (words[1] != QLatin1String("on") && words[1] != QLatin1String("off")))
            return error(QStringLiteral("silent on|off"));
        silent_ = words[1] == QLatin1String("on");
        return {QStringLiteral("ok")};
    }
    if (verb == QLatin1String("memsize") || verb == QLatin1String("memory")) {
        QString mem = currentStorage_;
        int next = 1;
        if (words.size() > 1 && !normaliseStorage(words[1]).isEmpty()) {
            mem = normaliseStorage(words[1]);
            next = 2;
        }
        // An optional first word names the memory; otherwise the current one is used, so "memsize
        // 30" resizes the memory the station chose with +CPMS.
        Storage& s = storage(mem);
        if (verb == QLatin1String("memsize")) {
            if (words.size() != next + 1 || !ParseInt(words[next], &value) || value < 1 ||
                value > 255)
                return error(QStringLiteral("memsize [SM|ME] N, N 1..255"));
            // Shrinking discards the messages in cells beyond N, and growing adds empty cells.
            s.cells.resize(value);
            return {QStringLiteral("ok")};
        }
        QStringList out;
        for (int i = 0; i < int(s.cells.size()); ++i)
            if (s.cells[i])
                out << QStringLiteral("cell %1 %2 %3")
                           .arg(i + 1)
                           .arg(s.cells[i]->status ? QStringLiteral("read")
                                                   : QStringLiteral("unread"))
                           .arg(s.cells[i]->pdu);
        out << QStringLiteral("ok %1 of %2 %3").arg(s.used()).arg(s.cells.size()).arg(mem);
        return out;
    }
    if (verb == QLatin1String("log") || verb == QLatin1String("sent")) {
        // log shows the lines the modem received and sent shows the accepted SMS-SUBMIT PDUs; both
        // are cleared the same way.
        QStringList& list = verb == QLatin1String("log") ? log_ : submitted_;
        if (words.size() > 1 && words[1] == QLatin1String("clear")) {
            list.clear();
            return {QStringLiteral("ok")};
        }
        QStringList out = list;
        out << QStringLiteral("ok %1 lines").arg(list.size());
        return out;
    }
    if (verb == QLatin1String("state")) {
        // The call is shown as direction, +CLCC state and number, or as "none".
        QString call = QStringLiteral("none");
        if (call_)
            call = QStringLiteral("%1,%2,%3")
                       .arg(call_->direction)
                       .arg(call_->state)
                       .arg(call_->number);
        return {
            QStringLiteral("reg %1").arg(registration_),      QStringLiteral("csq %1").arg(signal_),
            QStringLiteral("echo %1").arg(echo_ ? 1 : 0),     QStringLiteral("call %1").arg(call),
            QStringLiteral("silent %1").arg(silent_ ? 1 : 0), QStringLiteral("ok")};
    }
    return error(QStringLiteral("unknown command \"%1\" (try help)").arg(words[0]));
}

QStringList ModemSim::controlSms(const QStringList& words) {
    auto error = [](const QString& why) { return QStringList{QStringLiteral("error: ") + why}; };
    if (words.size() < 3) return error(QStringLiteral("sms PHONE DATA [options]"));
    const QString phone = words[1];
    const QString data = words[2];
    QString mem = currentStorage_;
    int cellNumber = 0;
    QByteArray header;
    int dataCoding = -1;
    bool noCentre = false;
    int cut = 0;
    Coding coding = Coding::EightBit;
    QDateTime moment = QDateTime::currentDateTime();
    // Options take the form key=value, where the value is everything after the first "=". They are
    // read in order, and a later occurrence of the same option replaces an earlier one.
    for (int i = 3; i < words.size(); ++i) {
        const QString key = words[i].section(QLatin1Char('='), 0, 0).toLower();
        const QString value = words[i].section(QLatin1Char('='), 1);
        if (key == QLatin1String("cell")) {
            if (!ParseInt(value, &cellNumber) || cellNumber < 1)
                return error(QStringLiteral("bad cell"));
        } else if (key == QLatin1String("mem")) {
            mem = normaliseStorage(value);
            if (mem.isEmpty()) return error(QStringLiteral("memory is SM or ME"));
        } else if (key == QLatin1String("coding")) {
            if (value == QLatin1String("8bit"))
                coding = Coding::EightBit;
            else if (value == QLatin1String("7bit"))
                coding = Coding::SevenBit;
            else if (value == QLatin1String("ucs2"))
                coding = Coding::Ucs2;
            else
                return error(QStringLiteral("coding is 8bit, 7bit or ucs2"));
        } else if (key == QLatin1String("udh") || key == QLatin1String("udh16")) {
            const QStringList numbers = value.split(QLatin1Char('/'));
            int reference = 0, count = 0, number = 0;
            if (numbers.size() != 3 || !ParseInt(numbers[0], &reference) ||
                !ParseInt(numbers[1], &count) || !ParseInt(numbers[2], &number))
                return error(QStringLiteral("udh=REF/COUNT/NUMBER"));
            header.clear();
            // udh=7/2/1 builds the five octets 00 03 07 02 01; udh16 uses element 08 with length 4
            // and writes the reference as two octets, high one first. Only the low eight bits of
            // each number are kept.
            if (key == QLatin1String("udh")) {
                header += char(0x00);
                header += char(3);
            } else {
                header += char(0x08);
                header += char(4);
                header += char(reference >> 8);
            }
            header += char(reference);
            header += char(count);
            header += char(number);
        } else if (key == QLatin1String("dcs")) {
            bool ok = false;
            // The coding octet is read as hex, so dcs=08 gives 8 and dcs=F5 gives 245.
            dataCoding = value.toInt(&ok, 16);
            if (!ok || dataCoding < 0 || dataCoding > 255) return error(QStringLiteral("dcs=HH"));
        } else if (key == QLatin1String("centre") && value == QLatin1String("none")) {
            noCentre = true;
        } else if (key == QLatin1String("cut")) {
            if (!ParseInt(value, &cut) || cut < 2) return error(QStringLiteral("cut=N"));
        } else if (key == QLatin1String("time")) {
            // The two-digit year is taken in the 2000s; a value that does not form a valid moment
            // is refused.
            moment = QDateTime::fromString(QStringLiteral("20") + value,
                                           QStringLiteral("yyyyMMddHHmmss"));
            if (!moment.isValid()) return error(QStringLiteral("time is YYMMDDhhmmss"));
        } else {
            return error(QStringLiteral("unknown option \"%1\"").arg(words[i]));
        }
    }
    // PHONE must be 1 to 20 digits after an optional "+", and the "+" is passed to the encoder as
    // given.
    const QString digits = phone.startsWith(QLatin1Char('+')) ? phone.mid(1) : phone;
    if (digits.isEmpty() || digits.size() > 20 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return error(QStringLiteral("PHONE is digits with an optional \"+\""));
    QByteArray payload;
    // Only 8-bit data is turned into octets here, at most 140 of them; for 7-bit and UCS2 the text
    // itself is handed to the encoder together with an empty payload.
    if (coding == Coding::EightBit) {
        if (!IsHexText(data)) return error(QStringLiteral("8bit DATA is hex octets"));
        payload = QByteArray::fromHex(data.toLatin1());
        if (payload.size() > 140) return error(QStringLiteral("at most 140 octets"));
    }
    QString pdu =
        EncodeDeliverPdu(serviceCentre_, phone, moment, coding, payload, data, header, dataCoding);
    // The PDU opens with the centre address length in octets as two hex digits; with length 07 the
    // first 2 + 14 hex digits are removed and "00" is put in their place.
    if (noCentre) pdu = QStringLiteral("00") + pdu.mid(2 + 2 * pdu.left(2).toInt(nullptr, 16));
    // cut counts hex digits of the finished PDU, after any centre removal, so an odd N leaves half
    // an octet.
    if (cut > 0) pdu.truncate(cut);
    // Direct delivery: handed to the terminal, not stored.
    if (newMessageMode_ == 2 && cellNumber == 0) {
        send(QStringLiteral("\r\n+CMT: ,%1\r\n%2\r\n").arg(TpduLength(pdu)).arg(pdu).toLatin1());
        return {plugged_ ? QStringLiteral("ok direct") : QStringLiteral("error: unplugged")};
    }
    Storage& s = storage(mem);
    // Without cell= the lowest empty cell is used, and a full memory is an error; an explicit cell
    // may overwrite a message already stored there.
    if (cellNumber == 0) {
        for (int i = 0; i < int(s.cells.size()); ++i)
            if (!s.cells[i]) {
                cellNumber = i + 1;
                break;
            }
        if (cellNumber == 0) return error(QStringLiteral("memory full"));
    }
    if (cellNumber > int(s.cells.size())) return error(QStringLiteral("no such cell"));
    // New messages are stored with status 0, which the memory listing shows as unread; mode 1 then
    // announces the cell with +CMTI.
    s.cells[cellNumber - 1] = Cell{pdu, 0};
    if (newMessageMode_ == 1) sendLine(QStringLiteral("+CMTI: \"%1\",%2").arg(mem).arg(cellNumber));
    return {QStringLiteral("ok cell %1").arg(cellNumber)};
}

QStringList ModemSim::controlCall(const QStringList& words) {
    auto error = [](const QString& why) { return QStringList{QStringLiteral("error: ") + why}; };
    // Each form must have exactly its own number of words and non-negative delays; the drop delay
    // belongs only to the answer form.
    const QString kind = words.value(1).toLower();
    int first = 0, second = 0;
    if (kind == QLatin1String("answer") && words.size() == 5 &&
        words[3].toLower() == QLatin1String("drop") && ParseInt(words[2], &first) &&
        ParseInt(words[4], &second) && first >= 0 && second >= 0) {
        plan_ = CallPlan::Answer;
    } else if ((kind == QLatin1String("busy") || kind == QLatin1String("nocarrier")) &&
               words.size() == 3 && ParseInt(words[2], &first) && first >= 0) {
        plan_ = kind == QLatin1String("busy") ? CallPlan::Busy : CallPlan::NoCarrier;
    } else if (kind == QLatin1String("noanswer") && words.size() == 2) {
        plan_ = CallPlan::NoAnswer;
    } else {
        return error(QStringLiteral(
            "call answer MS drop MS | call busy MS | call nocarrier MS | call noanswer"));
    }
    // Delays the chosen form does not use are stored as 0; dial reads all three values once and
    // puts the defaults back for the call after.
    planFirstMs_ = first;
    planSecondMs_ = second;
    return {QStringLiteral("ok")};
}

}  // namespace gsmsim
