/*
 * Reads the attachment's per-table operation counters and page counters into snapshots, parses
 * counter reply lines, and turns a before and after snapshot into per-counter growth.
 * TExecStatistics times the run between its two snapshots. It reuses the last after snapshot as
 * the next before when the attachment's activity shows nothing ran since, which saves a server
 * request.
 */
#include "app/shell/TableCounters.h"

#include "access/QvDatabase.h"
#include <ibase.h>
#include "components/StrUtils.h"

#include <QHash>

#include <array>

QString TTableCounter::Key() const
{
    // For example, kind 2 and relation 128 give '2-128'.
    return QString::number(Kind) + QLatin1Char('-') + QString::number(RelationId);
}

bool ParseCounterLine(const QString& line, int& relationId, qint64& count)
{
    static const TCharSet delimiters{u'\0', u'\n', u'\r', u' ', u'='};
    bool idOk = false;
    bool countOk = false;
    // For example, '128=45' gives relation 128 and count 45; if either word fails to parse, both
    // outputs are left unchanged.
    const int id = ExtractWordN(1, line, delimiters).toInt(&idOk);
    const qint64 value = ExtractWordN(2, line, delimiters).toLongLong(&countOk);
    if (!idOk || !countOk)
        return false;
    relationId = id;
    count = value;
    return true;
}

void TStatSnapshot::Take(TQvDatabase& database, bool pageCounters)
{
    // Cleared first, so kinds missing from the reply stay empty, and the page counters stay 0 when
    // they are not read.
    Clear();
    // The five kinds in order, in one request.
    static const char kinds[] = {char(isc_info_read_seq_count), char(isc_info_read_idx_count),
                                 char(isc_info_insert_count), char(isc_info_update_count),
                                 char(isc_info_delete_count)};
    const QByteArray items = QByteArray::fromRawData(kinds, sizeof kinds);
    const QList<QList<TQvOperationCount>> lists = database.GetOperationCounts(items);
    // The reply's lists are matched to kinds by position, and lists beyond the fifth are ignored.
    for (int kind = 0; kind < StatKindCount && kind < lists.size(); ++kind)
        for (const TQvOperationCount& entry : lists[kind])
            m_counters.append({kind, entry.relation, entry.count});
    if (!pageCounters)
        return;
    Reads = database.Reads();
    Writes = database.Writes();
    Fetches = database.Fetches();
    Marks = database.Marks();
}

void TStatSnapshot::Clear()
{
    m_counters.clear();
    Reads = Writes = Fetches = Marks = 0;
}

const TTableCounter* TStatSnapshot::Find(int kind, int relationId) const
{
    for (const TTableCounter& counter : m_counters)
        if (counter.Kind == kind && counter.RelationId == relationId)
            return &counter;
    return nullptr;
}

QList<TStatBar> StatBars(const TStatSnapshot& before, const TStatSnapshot& after)
{
    // Keyed once, so a run over many tables stays linear.
    QHash<QPair<int, int>, qint64> earlier;
    for (const TTableCounter& counter : before.Counters())
        earlier.insert({counter.Kind, counter.RelationId}, counter.Count);
    QList<TStatBar> bars;
    for (const TTableCounter& counter : after.Counters()) {
        // For example, before 10 and after 25 give a bar of 15; a counter found only in the before
        // snapshot gives no bar.
        const auto found = earlier.constFind({counter.Kind, counter.RelationId});
        qint64 value = counter.Count;
        if (found != earlier.constEnd()) {
            if (found.value() == counter.Count)
                continue;
            value = counter.Count - found.value();
        }
        bars.append({counter.Kind, counter.RelationId, value});
    }
    return bars;
}

void TExecStatistics::TakeBefore(TQvDatabase& database)
{
    // Reused only for the same live attachment with unchanged activity; the QPointer becomes null
    // if that attachment is destroyed.
    if (m_afterDatabase.data() == &database && database.Activity() == m_afterActivity)
        m_before = m_after;
    else
        m_before.Take(database, m_pageCounters);
    m_elapsedMs = 0;
    m_clock.start();
}

void TExecStatistics::TakeAfter(TQvDatabase& database)
{
    // isValid is false until the clock has been started, which gives 0.
    m_elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    m_after.Take(database, m_pageCounters);
    m_afterDatabase = &database;
    m_afterActivity = database.Activity();
}

void TExecStatistics::StartClock(TQvDatabase& database)
{
    // Records whether the last after snapshot was still current before this run changes the
    // activity.
    m_afterStillCurrent = m_afterDatabase.data() == &database && database.Activity() == m_afterActivity;
    m_elapsedMs = 0;
    m_clock.start();
}

void TExecStatistics::StopClock(TQvDatabase& database)
{
    m_elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    // Moving the recorded activity forward lets the next TakeBefore reuse the after snapshot.
    if (m_afterStillCurrent && m_afterDatabase.data() == &database)
        m_afterActivity = database.Activity();
}
