/*
 * Turns a stored procedure's body, given line by line, into the statements a debugger steps
 * through. TProcTextParser appends each line to pending text, strips complete comments and cuts
 * the text at terminators. It makes TSQLString items whose Next and Jump give the two ways a step
 * can continue. Open if, loop, when and begin constructs wait on a stack of TBlock entries until
 * their terminator or a following statement closes them. Begin blocks are also recorded in
 * TSQLText::Blocks with their parent and handler items for ProtectingBlocks. Any error empties the
 * output and reports its message and line.
 */
#include "app/editors/DebugParser.h"

#include "app/editors/DebugWords.h"

#include "access/QvSqlScan.h"

#include <algorithm>

void TSQLString::ClearStatistics()
{
    Count = 0;
    Time = 0;
    Insert = 0;
    Delete = 0;
    Select = 0;
    Update = 0;
}

void TSQLText::Clear()
{
    m_items.clear();
    // One root block always exists at index 0, so statements outside any begin belong to block 0.
    Blocks = {TSQLBlock{}};
    LastID = -1;
    CurrentID = 0;
}

TSQLString& TSQLText::Add(const QString& text, int line)
{
    TSQLString item;
    item.ID = Count();
    item.Text = text;
    item.Line = line;
    // An item's ID is its position, and by default it continues with the item after it.
    item.Next = item.ID + 1;
    m_items.push_back(item);
    return m_items.back();
}

TSQLString* TSQLText::Find(int id)
{
    // An ID out of range gives null instead of an item.
    return id >= 0 && id < Count() ? &m_items[std::size_t(id)] : nullptr;
}

const TSQLString* TSQLText::Find(int id) const
{
    return id >= 0 && id < Count() ? &m_items[std::size_t(id)] : nullptr;
}

int TSQLText::StatementAtLine(int line) const
{
    // A structural item shares its line with the statement before it (the
    // end of a one-line loop body) or stands for a bare "end" or "else": a
    // breakpoint or a run target there belongs to the statement with text,
    // which is where execution can stop.
    int found = -1;
    int structural = -1;
    for (const TSQLString& item : m_items) {
        if (item.Line > line)
            continue;
        if (item.IsStructural())
            structural = item.ID;
        else
            found = item.ID;
    }
    return found >= 0 ? found : structural;
}

// Walks outward from the statement's block through Parent links. A block protects the statement
// when it has handlers and the statement comes before the first of them, since when items follow
// the block's body. The result lists the outermost block first.
std::vector<int> TSQLText::ProtectingBlocks(int id) const
{
    std::vector<int> blocks;
    const TSQLString* statement = Find(id);
    // The bound guards against a cycle.
    for (int block = statement ? statement->Block : -1, steps = 0;
         block >= 0 && block < int(Blocks.size()) && steps <= int(Blocks.size()); block = Blocks[std::size_t(block)].Parent, ++steps) {
        const std::vector<int>& handlers = Blocks[std::size_t(block)].Handlers;
        if (!handlers.empty() && id < handlers.front())
            blocks.insert(blocks.begin(), block);
    }
    return blocks;
}

bool TSQLText::HasSuspend() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const TSQLString& item) { return FirstWordOfStatement(item.Text) == u"suspend"; });
}

void TSQLText::ClearStatistics()
{
    for (TSQLString& item : m_items)
        item.ClearStatistics();
}

namespace {

// The separator that appendLine puts between joined lines; dropLeadingSpace counts each one as a
// line.
const QString CrLf = QStringLiteral("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString withoutLeadingBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    // Trailing line breaks are removed too, not only blanks.
    while (end > 0 && (isBlank(text.at(end - 1)) || text.at(end - 1) == u'\r' || text.at(end - 1) == u'\n'))
        --end;
    return end == text.size() ? text : text.left(end);
}

// Replaces every complete comment of text: a /* */ comment by the line
// breaks it held (a blank when it held none, so words stay apart), a --
// comment by nothing up to its line break. False while a /* */ comment is
// still open at the end.
bool stripComments(QString& text)
{
    // Text without a comment opener is left as it is.
    if (!text.contains(u"--") && !text.contains(u"/*"))
        return true;
    QString stripped;
    stripped.reserve(text.size());
    bool closed = true;
    QvSql::ForEachSpan(text, [&](const QvSql::Span& span) {
        const QStringView part = QStringView(text).mid(span.Start, span.Length);
        if (span.Kind == QvSql::SpanKind::Comment) {
            // An unclosed comment is kept as it is, so the next appended line can close it.
            if (!span.Closed) {
                closed = false;
                stripped += part;
                return false;
            }
            const int lines = CountLines(part);
            // A comment that held two line breaks becomes two CRLFs, so line counting stays right.
            stripped += lines > 0 ? CrLf.repeated(lines) : QStringLiteral(" ");
        } else if (span.Kind != QvSql::SpanKind::LineComment) {
            stripped += part;
        }
        return true;
    });
    text = stripped;
    return closed;
}

// One open block: what opened it, what it waits for, and the statement
// that opened it (for an if after its else: the else item).
struct TBlock
{
    QString Keyword;  // "begin", "if", "for", "while", "when"
    QString Closer;   // "end", ";" (then-branch open) or "else" (then-branch complete)
    // The statement item that opened the block, or -1 for a begin.
    int Item = -1;
    int BlockID = 0;  // a begin block's entry in TSQLText::Blocks
};

class TProcTextParser
{
public:
    explicit TProcTextParser(TSQLText& out) : m_out(out) {}

    TParseResult Parse(const QStringList& lines);

private:
    bool fail(const char* message);
    void appendLine(const QString& line, int index);
    void dropLeadingSpace();
    bool cutStatements();
    bool closeCompletedIfs();
    void closeFinishedBlocks();
    void closeAllCompleted();
    TBlock* top() { return m_stack.empty() ? nullptr : &m_stack.back(); }
    int lastID() const { return m_out.Count() - 1; }
    TSQLString& item(int id) { return *m_out.Find(id); }
    // Adds a statement to the innermost begin block.
    TSQLString& add(const QString& text, int line);
    int currentBlock() const;

    bool handleElse();
    bool handleIf(int terminator);
    bool handleLoop(const QString& keyword, int terminator);
    bool handleEnd(int terminator);
    void handleStatement(const TTerminator& terminator);

    TSQLText& m_out;
    QString m_pending;
    int m_line = 0;
    bool m_commentOpen = false;
    std::vector<TBlock> m_stack;
    TParseResult m_result;
};

// The BlockID of the innermost open begin, or 0 (the root) when none is open.
int TProcTextParser::currentBlock() const
{
    for (auto open = m_stack.rbegin(); open != m_stack.rend(); ++open)
        if (open->Keyword == u"begin")
            return open->BlockID;
    return 0;
}

TSQLString& TProcTextParser::add(const QString& text, int line)
{
    TSQLString& statement = m_out.Add(text, line);
    statement.Block = currentBlock();
    return statement;
}

// Records the message with the current line and returns false, so callers can return its result.
bool TProcTextParser::fail(const char* message)
{
    m_result.Ok = false;
    m_result.Error = QString::fromLatin1(message);
    m_result.ErrorLine = m_line;
    return false;
}

void TProcTextParser::appendLine(const QString& rawLine, int index)
{
    QString line = rawLine;
    // Line breaks inside a single line become blanks, so a CRLF in the pending text only ever
    // marks a join between lines.
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    if (m_pending.isEmpty()) {
        // m_line is the index of the line where the pending text starts.
        m_line = index;
        line = withoutLeadingBlanks(line);
        if (line.isEmpty())
            return;
        m_pending = line;
        return;
    }
    // A literal that goes on keeps its blanks; elsewhere indentation does not
    // matter. Empty lines are kept as line breaks, so line numbers stay right.
    if (!EndsInsideLiteral(m_pending))
        line = withoutLeadingBlanks(line);
    m_pending += CrLf + line;
}

void TProcTextParser::dropLeadingSpace()
{
    // Each CRLF skipped advances m_line, which keeps it at the line of the first remaining
    // character.
    qsizetype i = 0;
    while (i < m_pending.size()) {
        if (isBlank(m_pending.at(i))) {
            ++i;
        } else if (QStringView(m_pending).mid(i).startsWith(CrLf)) {
            ++m_line;
            i += 2;
        } else {
            break;
        }
    }
    m_pending.remove(0, i);
}

TParseResult TProcTextParser::Parse(const QStringList& lines)
{
    m_out.Clear();
    // Most lines hold one statement.
    m_out.Items().reserve(std::size_t(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        appendLine(lines.at(i), i);
        if (m_pending.isEmpty())
            continue;
        // Comments are stripped from the whole pending text each time. While one is open, nothing
        // is cut and the next line is appended first.
        m_commentOpen = !stripComments(m_pending);
        if (m_commentOpen)
            continue;
        if (!cutStatements())
            break;
    }
    if (m_result.Ok && m_commentOpen)
        fail(DebugMessages::CommentNotClosed);
    if (m_result.Ok) {
        dropLeadingSpace();
        if (!m_pending.isEmpty())
            fail(DebugMessages::TerminatorNotFound);
    }
    if (m_result.Ok) {
        // Ifs whose then-branch ended with the last statement are closed here, since no further
        // statement arrives to close them.
        closeAllCompleted();
        if (!m_stack.empty())
            fail(DebugMessages::EndNotFound);
    }
    if (!m_result.Ok) {
        m_out.Clear();
        return m_result;
    }
    m_out.LastID = lastID();
    m_out.CurrentID = 0;
    return m_result;
}

bool TProcTextParser::cutStatements()
{
    for (;;) {
        dropLeadingSpace();
        if (m_pending.isEmpty())
            return true;
        const TTerminator terminator = FindTerminator(m_pending);
        if (terminator.Pos < 0)
            return true;  // the statement goes on in the next line
        // A terminator found as END makes the statement an end, whatever text comes before it.
        const QString first = terminator.Word == u"end" ? QStringLiteral("end") : FirstWordOfStatement(m_pending);

        if (first == u"else") {
            if (!handleElse())
                return false;
            continue;
        }
        // A statement or block after a complete then-branch ends the ifs that
        // had no else: it runs whatever the condition was.
        if (closeCompletedIfs()) {
            closeFinishedBlocks();
            continue;
        }
        // "begin" opens a block only when it is the whole of the pending text.
        if (terminator.Word == u"begin"
            && withoutTrailingBlanks(m_pending).compare(u"begin", Qt::CaseInsensitive) == 0) {
            // A new begin block takes the current block as its parent.
            m_out.Blocks.push_back({currentBlock(), {}});
            m_stack.push_back({QStringLiteral("begin"), QStringLiteral("end"), -1, int(m_out.Blocks.size()) - 1});
            m_pending.clear();
            continue;
        }
        // A statement taken as an if's then-branch completes that branch, so the if now waits for
        // an else.
        if (TBlock* open = top(); open && open->Closer == u";")
            open->Closer = QStringLiteral("else");

        if (first == u"declare")
            return fail(DebugMessages::CannotStepSubroutine);
        if (first == u"in" && FindTopLevelWord(m_pending, QStringLiteral("autonomous")) >= 0)
            return fail(DebugMessages::CannotStepAutonomous);
        if (first == u"open" || first == u"fetch" || first == u"close")
            return fail(DebugMessages::CannotStepCursor);
        bool ok = true;
        if (first == u"if")
            ok = handleIf(terminator.Pos);
        else if (first == u"for" || first == u"while" || first == u"when")
            ok = handleLoop(first, terminator.Pos);
        else if (first == u"end")
            ok = handleEnd(terminator.Pos);
        else
            handleStatement(terminator);
        if (!ok)
            return false;
    }
}

bool TProcTextParser::handleElse()
{
    // Removes the word else; what follows it stays pending as the else branch.
    m_pending.remove(0, 4);
    // An empty marker ends the then-branch. When the else branch is finished, its Next is set to
    // skip past that branch.
    TSQLString& marker = add(QString(), m_line);
    TBlock* open = top();
    if (!open || open->Keyword != u"if" || open->Closer != u"else")
        return fail(DebugMessages::ElseWithoutIf);
    // The if (or an earlier else) jumps to the first statement of this else branch. Example: if 0,
    // then-statement 1, marker 2 and else-statement 3 give 0.Jump = 3 and later 2.Next = 4.
    item(open->Item).Jump = marker.ID + 1;
    open->Item = marker.ID;
    open->Closer = QStringLiteral("end");
    return true;
}

bool TProcTextParser::handleIf(int terminator)
{
    const int then = FindTopLevelWord(m_pending, QStringLiteral("then"));
    if (then < 0 || then > terminator)
        return fail(DebugMessages::ThenNotFound);
    // The head runs up to and including then; the rest stays pending as the then-branch.
    const QString head = m_pending.left(then + 4);
    const TSQLString& statement = add(withoutTrailingBlanks(SearchCopy(head)), m_line);
    m_line += CountLines(head);
    m_stack.push_back({QStringLiteral("if"), QStringLiteral(";"), statement.ID});
    m_pending.remove(0, then + 4);
    return true;
}

namespace {

// A loop head "FOR SELECT ... AS CURSOR c": its body may work on the cursor.
bool NamesItsCursor(const QString& head)
{
    // Looks for a cursor word preceded by the word as.
    const qsizetype cursor = PosWord(head, QStringLiteral("cursor"));
    if (cursor <= 0)
        return false;
    const QString before = withoutTrailingBlanks(head.left(cursor - 1));
    return PosWord(before.right(3), QStringLiteral("as")) > 0 && before.endsWith(QLatin1String("as"), Qt::CaseInsensitive);
}

} // namespace

bool TProcTextParser::handleLoop(const QString& keyword, int terminator)
{
    const int doAt = FindTopLevelWord(m_pending, QStringLiteral("do"));
    if (doAt < 0 || doAt > terminator)
        return fail(DebugMessages::DoNotFound);
    // The text after do must start a statement; a ; or ( there is refused.
    const QString body = withoutLeadingBlanks(QString(m_pending.mid(doAt + 2)).replace(CrLf, QStringLiteral("  ")));
    if (body.startsWith(u';') || body.startsWith(u'('))
        return fail(DebugMessages::StatementAfterDo);
    const TSQLString& statement = add(withoutTrailingBlanks(SearchCopy(m_pending.left(doAt))), m_line);
    // A when head is registered as a handler of the enclosing begin block, and a for head is
    // refused by its into and cursor checks.
    if (keyword == u"when")
        m_out.Blocks[std::size_t(currentBlock())].Handlers.push_back(statement.ID);
    else if (keyword == u"for" && (PosWord(statement.Text, QStringLiteral("into")) == 0 || NamesItsCursor(statement.Text)))
        return fail(DebugMessages::CannotStepCursorLoop);
    m_stack.push_back({keyword.left(10), QStringLiteral("end"), statement.ID});
    m_line += CountLines(QStringView(m_pending).left(doAt + 2));
    m_pending.remove(0, doAt + 2);
    return true;
}

bool TProcTextParser::handleEnd(int terminator)
{
    // Text before END would be a statement without its ";": it is not dropped silently.
    if (!withoutTrailingBlanks(m_pending.left(terminator)).isEmpty())
        return fail(DebugMessages::TerminatorNotFound);
    m_line += CountLines(QStringView(m_pending).left(terminator));
    // The three letters of end are removed, together with the blanks after them.
    m_pending = withoutLeadingBlanks(m_pending.mid(terminator + 3));
    TBlock* open = top();
    if (!open || open->Keyword != u"begin")
        return fail(DebugMessages::EndWithoutBegin);
    m_stack.pop_back();
    // A begin block that formed an if's then-branch completes that branch.
    if (TBlock* outer = top(); outer && outer->Closer == u";")
        outer->Closer = QStringLiteral("else");
    // Loops, handlers and else-branches whose body was this begin close now.
    closeFinishedBlocks();
    return true;
}

void TProcTextParser::handleStatement(const TTerminator& terminator)
{
    add(withoutTrailingBlanks(SearchCopy(m_pending.left(terminator.Pos))), m_line);
    // A ; is one character; any other terminator word is taken as five, such as begin.
    const int consumed = terminator.Pos + (terminator.Word == u";" ? 1 : 5);
    m_line += CountLines(QStringView(m_pending).left(consumed));
    m_pending.remove(0, consumed);
    closeFinishedBlocks();
}

// Pops every if waiting for an else and points it past its last statement, that is, at the one now
// arriving. It returns whether any if was closed.
bool TProcTextParser::closeCompletedIfs()
{
    bool closed = false;
    while (TBlock* open = top()) {
        if (open->Closer != u"else")
            break;
        item(open->Item).Jump = lastID() + 1;
        m_stack.pop_back();
        closed = true;
    }
    return closed;
}

// A loop gets an empty loop-end item that leads back to its head: a while at 4 with body 5 gets
// loop-end 6, and 6.Next = 4, 4.Jump = 7. A when jumps past its handler and an else marker
// continues past its branch. The loop stops at a begin or at an if that is still open.
void TProcTextParser::closeFinishedBlocks()
{
    while (TBlock* open = top()) {
        if (open->Closer != u"end" || open->Keyword == u"begin")
            break;
        if (open->Keyword == u"for" || open->Keyword == u"while") {
            const int header = open->Item;
            TSQLString& loopEnd = add(QString(), m_line);
            loopEnd.Next = header;
            item(header).Jump = loopEnd.ID + 1;
        } else if (open->Keyword == u"when") {
            item(open->Item).Jump = lastID() + 1;
        } else if (open->Keyword == u"if") {
            item(open->Item).Next = lastID() + 1;
        }
        m_stack.pop_back();
    }
}

void TProcTextParser::closeAllCompleted()
{
    // Closing ifs can finish the blocks around them and the reverse, so the two alternate until
    // nothing closes.
    while (closeCompletedIfs())
        closeFinishedBlocks();
}

} // namespace

TParseResult ParseProcText(const QStringList& lines, TSQLText& statements)
{
    TProcTextParser parser(statements);
    return parser.Parse(lines);
}
