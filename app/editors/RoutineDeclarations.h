#pragma once

// A stored routine's declarations as they are written: its parameters as the
// catalogue keeps them, its local variables, cursors and sub-routines as its
// source declares them. The procedure editor, the trigger editor and the
// debugger all read them here, so that a declaration shown, changed or
// written back means what the routine's author wrote: a domain stays a
// domain, TYPE OF and TYPE OF COLUMN stay so, and NOT NULL, COLLATE and a
// default are kept.
//
// A declaration is a name and its Text, everything that follows the name:
//   "DM_SIGN NOT NULL = 0", "TYPE OF COLUMN PEER.STATE",
//   "Varchar(10) CHARACTER SET UTF8 COLLATE UNICODE_CI DEFAULT 'x'",
//   "CURSOR FOR (select ID from PEER)".
// A sub-routine (DECLARE FUNCTION / PROCEDURE) is kept whole as its Text.
// Parts says what the Text holds, for those that need the pieces (the
// debugger's base types and defaults).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

class TQvQuery;

enum class TDeclarationKind {
    Input,      // an input parameter
    Output,     // an output parameter
    Variable,   // DECLARE [VARIABLE] name ...
    Cursor,     // DECLARE name [SCROLL] CURSOR FOR (...)
    SubRoutine, // DECLARE FUNCTION / PROCEDURE ..., kept as text
};

// What a declaration's text says.
struct TDeclarationParts
{
    bool Valid = false;   // the text reads as a declaration of its kind
    QString TypeText;     // what stands for the type: "Integer", "DM_SIGN", "TYPE OF COLUMN T.C"
    QString BaseType;     // the built-in type: as written, or what a domain or column stands for when
                          // read from the catalogue ("" when not known)
    QString Domain;       // the domain named, as written ("" for a built-in type and TYPE OF COLUMN)
    QString Column;       // TYPE OF COLUMN's "T.C" as written
    bool TypeOf = false;  // TYPE OF a domain or TYPE OF COLUMN
    bool NotNull = false; // the declaration's own NOT NULL
    QString Collation;    // the declaration's own COLLATE name, when written apart from a built-in type
    QString Default;      // the default value as written, without "=" or DEFAULT ("" for none)
    QString Select;       // a cursor's select, without its parentheses
};

struct TRoutineDeclaration
{
    TDeclarationKind Kind = TDeclarationKind::Variable;
    QString Name;        // as the user types it: a name that needs its quotes keeps them
    QString Text;        // after the name, as written; a sub-routine's whole declaration
    QString Description; // a parameter's comment, or the /* */ comments of a local declaration
    TDeclarationParts Parts;

    bool operator==(const TRoutineDeclaration& other) const
    {
        return Kind == other.Kind && Name == other.Name && Text == other.Text && Description == other.Description;
    }
};
using TRoutineDeclarations = QList<TRoutineDeclaration>;

// Reads the text that follows a declaration's name. A variable's or
// parameter's text is a built-in type, a domain, TYPE OF domain or TYPE OF
// COLUMN T.C, then [NOT NULL] [COLLATE c] [= value | DEFAULT value]; only a
// local declaration may also be a cursor.
TDeclarationParts ParseDeclarationText(QStringView text, bool local);

// Whether a type cell's text may be saved: what ParseDeclarationText reads as
// valid, or nothing typed yet.
bool IsValidDeclarationText(const QString& text, bool local);

// Whether the text declares a cursor ("CURSOR FOR (...)", "SCROLL CURSOR FOR (...)").
bool IsCursorText(QStringView text);

// Where the routine's own BEGIN stands in a source (what follows AS):
// sub-routines' BEGINs and those in comments and strings are passed over.
// -1 when there is none.
qsizetype MainBeginPosition(QStringView source);

// The local declarations of a header (the source before its own BEGIN), in
// order, each ended by its ";" (a sub-routine by its END). Comments between
// declarations belong to the declaration they stand in.
TRoutineDeclarations ReadLocalDeclarations(QStringView header);

// One local declaration as a source writes it, without a line break:
// "     declare variable X DM_SIGN = 0   /*description */;",
// "     declare C cursor for (...);", a sub-routine as it was written.
QString LocalDeclarationText(const TRoutineDeclaration& declaration, int dialect);

// The select of a procedure's parameters (not in a package) that
// ReadProcedureParameters reads, inputs first, each in its order.
QString ProcedureParameterSelect(const QString& procedure);

// The parameters of a procedure as its header declares them, read in the
// query's transaction (which must be active). Each Text is written as the
// catalogue keeps it: the domain or TYPE OF it names, else its own type with
// its character set and collation; its own NOT NULL, COLLATE and default
// source as stored. Parts.BaseType is always filled.
TRoutineDeclarations ReadProcedureParameters(TQvQuery& query, const QString& procedure);

// The names of the domains a declaration may name, the server's own
// included, read in the query's transaction (which must be active).
QSet<QString> ReadDomainNames(TQvQuery& query);
