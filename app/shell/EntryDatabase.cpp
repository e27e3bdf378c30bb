/*
 * Keeps a window's database handle usable after the server drops it. ConnectedEntryDatabase finds
 * the entry in DBList, lets a lost connection go and asks MainTree to connect it as an expansion
 * would. TEntryConnection listens to one database's OnConnectionLost signal and marks itself lost
 * and not yet told. Its next Ready tells the user once and reconnects through
 * ConnectedEntryDatabase. ActionLost covers failures the window finds itself, and the changes-lost
 * callback picks which message is shown.
 */
#include "app/shell/EntryDatabase.h"

#include "access/QvDatabase.h"
#include "app/shell/DBListObject.h"
#include "app/shell/MainTreeF.h"
#include "platform/Dialogs.h"

TQvDatabase* ConnectedEntryDatabase(quint64 entryId)
{
    if (!DBList)
        return nullptr;
    const int index = DBList->IndexOfId(entryId);
    if (index < 0)
        return nullptr;
    TQvDatabase* database = DBList->GetDatabase(index);
    if (database)
        database->DropLostConnection();
    if ((!database || !database->Connected()) && MainTree) {
        if (!MainTree->ConnectEntry(entryId))
            return nullptr;
        // Looked up again by id, because connecting may edit the registration and move the entry
        // to another index.
        database = DBList->GetDatabase(DBList->IndexOfId(entryId));
    }
    return database && database->Connected() ? database : nullptr;
}

QString ConnectionLostText()
{
    return QStringLiteral("The connection to the database was lost");
}

QString ChangesLostText()
{
    return ConnectionLostText() + QStringLiteral(": the changes not committed were not saved");
}

TEntryConnection::TEntryConnection(quint64 entryId, QObject* parent)
    : QObject(parent)
    , m_entryId(entryId)
{
}

void TEntryConnection::Watch(TQvDatabase* database)
{
    if (m_database == database)
        return;
    if (m_database)
        disconnect(m_database, nullptr, this, nullptr);
    m_database = database;
    if (!database)
        return;
    // m_told is reset so that a later loss is told again, even when an earlier one already was.
    connect(database, &TQvDatabase::OnConnectionLost, this, [this] {
        m_lost = true;
        m_told = false;
        emit Dropped();
    });
}

void TEntryConnection::TellOnce()
{
    if (m_told)
        return;
    m_told = true;
    const bool changesLost = m_changesLost && m_changesLost();
    qv::messageDlg(changesLost ? ChangesLostText() : ConnectionLostText(), qv::mtError, qv::mbOK);
}

TQvDatabase* TEntryConnection::Ready()
{
    // The handle is probed and, if lost, dropped before m_lost is read, so a loss found by this
    // probe is handled in this same call.
    if (m_database && !m_lost) {
        m_database->CheckConnection();
        m_database->DropLostConnection();
    }
    if (!m_lost)
        return m_database;
    TellOnce();
    TQvDatabase* database = ConnectedEntryDatabase(m_entryId);
    if (!database)
        return nullptr;
    // The reconnected handle may be a different object, so the watch moves to it before the lost
    // mark is cleared.
    Watch(database);
    m_lost = false;
    return database;
}

void TEntryConnection::ActionLost()
{
    if (m_database)
        m_database->DropLostConnection();
    // Dropped before by someone else: the window's own work went with it all the same.
    m_lost = true;
    TellOnce();
}
