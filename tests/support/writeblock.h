// A disk that refuses writes: every INSERT, UPDATE or DELETE on the chosen schema of a
// connection is denied when its statement is prepared. Unlike a read-only file mode, this
// works for root too (CI runs as root).
#pragma once

#include <sqlite3.h>
#include <QByteArray>

struct WriteBlock {
    QByteArray schema = "main";

    // Installs the block on the connection; Release lifts it again.
    void Apply(sqlite3* handle) { sqlite3_set_authorizer(handle, &WriteBlock::Deny, this); }
    static void Release(sqlite3* handle) { sqlite3_set_authorizer(handle, nullptr, nullptr); }

    static int Deny(void* self, int action, const char*, const char*, const char* dbName,
                    const char*) {
        const auto* block = static_cast<const WriteBlock*>(self);
        const bool write =
            action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
        return write && dbName && block->schema == dbName ? SQLITE_DENY : SQLITE_OK;
    }
};
