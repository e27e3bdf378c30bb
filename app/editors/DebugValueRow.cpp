/*
 * Builds one row of the initial-value page: a name label, a type label and a cell holding a Null
 * check box beside an editor chosen by the variable's kind (plain text, exact-number text, a
 * currency edit for floats, a date edit with a masked time edit, or the time edit alone). Show
 * loads a stored text into whichever editor the row has, ValueText and StoredText read it back,
 * and NullBoxClick keeps the editors disabled while Null is checked. The time edit is watched by
 * an event filter, so a half-typed time is reported only when focus leaves by tab or mouse, and
 * m_checking keeps that check from re-entering itself.
 */
#include "app/editors/DebugValueRow.h"

#include "app/editors/DebugVars.h"
#include "components/ConvertError.h"
#include "components/CurrEdit.h"
#include "components/DateEdit.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// Maximum width of a row's value editor; a date-time row's date edit gets half of it so the time
// edit fits beside it.
constexpr int kEditorWidth = 280;

// Refuses, key by key, what can never become an exact number.
class TExactNumberValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Never answers Intermediate: the line edit rejects any key whose resulting text fails
    // IsExactNumberInput, so every partial entry must pass the check too.
    State validate(QString& input, int&) const override
    {
        return IsExactNumberInput(input) ? Acceptable : Invalid;
    }
};

QLineEdit* NewTimeEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("TimeEdit"));
    // In the mask, "0" is a required digit, "9" an optional one, and "; " makes unfilled positions
    // blanks. An untouched edit therefore reads as blanks and colons, which is why ValueText and
    // CheckTime strip colons and trim to spot an empty time.
    edit->setInputMask(QStringLiteral("09:99:99; "));
    // Sized from a sample one digit longer than the mask's text, plus 12 pixels, so the widest
    // time fits in the current font.
    edit->setFixedWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("00:00:000")) + 12);
    return edit;
}

} // namespace

// Places the row's widgets in columns 0 to 2 of grid row `row`; the row number also goes into the
// object names and the Null box's "tag" property. It ends with Show, so the widgets reflect
// `stored` before the caller gets the row.
TInitialValueRow::TInitialValueRow(const QString& name, const QString& type, int row, QWidget* panel,
                                   QGridLayout* grid, const std::optional<QString>& stored)
    : QObject(nullptr)
    , m_name(name)
    , m_type(type)
    , m_editor(InitialEditorOf(type))
{
    NameLabel = new QLabel(name, panel);
    NameLabel->setObjectName(QStringLiteral("NameLabel%1").arg(row));
    TypeLabel = new QLabel(type, panel);
    TypeLabel->setObjectName(QStringLiteral("TypeLabel%1").arg(row));
    grid->addWidget(NameLabel, row, 0);
    grid->addWidget(TypeLabel, row, 1);

    auto* cell = new QWidget(panel);
    cell->setObjectName(QStringLiteral("ValueCell%1").arg(row));
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    NullBox = new QCheckBox(QStringLiteral("Null"), cell);
    NullBox->setObjectName(QStringLiteral("NullBox%1").arg(row));
    NullBox->setProperty("tag", row);
    line->addWidget(NullBox);
    // Only the widgets of this row's editor kind are created; NullBoxClick and the `if (TimeEdit)`
    // test below check the pointers before using them.
    switch (m_editor) {
    case TInitialEditor::Text:
    case TInitialEditor::Exact:
        TextEdit = new QLineEdit(cell);
        TextEdit->setObjectName(QStringLiteral("ValueEdit"));
        if (m_editor == TInitialEditor::Exact) {
            TextEdit->setValidator(new TExactNumberValidator(TextEdit));
            TextEdit->setAlignment(Qt::AlignRight);
        }
        TextEdit->setMaximumWidth(kEditorWidth);
        line->addWidget(TextEdit, 1);
        break;
    case TInitialEditor::Float:
        NumberEdit = new TCurrencyEdit(cell);
        NumberEdit->setObjectName(QStringLiteral("NumberEdit"));
        NumberEdit->SetZeroEmpty(false);
        NumberEdit->SetDisplayFormat(QString());
        NumberEdit->SetDecimalPlaces(15);
        NumberEdit->setMaximumWidth(kEditorWidth);
        line->addWidget(NumberEdit, 1);
        break;
    case TInitialEditor::DateTime:
        DateEdit = new TDateEdit(cell);
        DateEdit->setObjectName(QStringLiteral("DateEdit"));
        DateEdit->setMaximumWidth(kEditorWidth / 2);
        line->addWidget(DateEdit, 1);
        TimeEdit = NewTimeEdit(cell);
        line->addWidget(TimeEdit);
        break;
    case TInitialEditor::Time:
        TimeEdit = NewTimeEdit(cell);
        line->addWidget(TimeEdit);
        break;
    }
    line->addStretch(1);
    // Only date-time and time rows have a time edit; eventFilter checks that the watched object is
    // that edit.
    if (TimeEdit)
        TimeEdit->installEventFilter(this);
    grid->addWidget(cell, row, 2);
    // Checking Null disables the editors and unchecking enables them again.
    connect(NullBox, &QCheckBox::toggled, this, &TInitialValueRow::NullBoxClick);
    // A value given is no longer null.
    if (TextEdit)
        connect(TextEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!text.isEmpty())
                NullBox->setChecked(false);
        });
    Show(stored);
}

TInitialValueRow::~TInitialValueRow() = default;

// Example: stored is nullopt or "NULL" → isNull is true and text is empty, so the box is checked
// and NullBoxClick disables the editor. Stored "42" → the box is cleared and "42" goes to the
// editor.
void TInitialValueRow::Show(const std::optional<QString>& stored)
{
    // Nothing kept yet: the value is null, as the variable grid shows it.
    const bool isNull = !stored || IsNullText(*stored);
    const QString text = stored && !isNull ? *stored : QString();
    NullBox->setChecked(isNull);
    switch (m_editor) {
    case TInitialEditor::Text:
    case TInitialEditor::Exact:
        // A stored text the edit would refuse is dropped rather than shown half.
        if (m_editor == TInitialEditor::Text || IsExactNumberInput(text))
            TextEdit->setText(text);
        break;
    case TInitialEditor::Float:
        try {
            // Empty or blank text is skipped, so a null float row leaves the currency edit
            // unchanged instead of clearing it; SetText throws EConvertError on text it cannot
            // read.
            if (!text.trimmed().isEmpty())
                NumberEdit->SetText(text);
        } catch (const EConvertError&) {
            // Not a number (any more): the edit stays as it is.
        }
        break;
    case TInitialEditor::DateTime: {
        // Null or empty text gives an invalid date and a null time. The time edit is cleared only
        // when the date is invalid and the text is empty; otherwise it shows the time as HH:mm:ss.
        const auto [date, time] = isNull || text.isEmpty() ? std::pair<QDate, QTime>() : SplitStoredDateTime(text);
        DateEdit->SetDate(date);
        TimeEdit->setText(date.isValid() || !text.isEmpty() ? time.toString(QStringLiteral("HH:mm:ss"))
                                                            : QString());
        break;
    }
    case TInitialEditor::Time: {
        // When ReadTimeText cannot read the text (null rows included), the edit is cleared.
        const auto time = ReadTimeText(text);
        TimeEdit->setText(time ? time->toString(QStringLiteral("HH:mm:ss")) : QString());
        break;
    }
    }
    // Called explicitly because setChecked emits toggled only when the state actually changes; a
    // box already in the new state would otherwise leave the editors' enabled state as it was.
    NullBoxClick();
}

bool TInitialValueRow::IsNull() const
{
    return NullBox->isChecked();
}

// Reads the editor regardless of the Null box; StoredText and LoadInitialValues check IsNull
// themselves.
QString TInitialValueRow::ValueText() const
{
    switch (m_editor) {
    case TInitialEditor::Text:
    case TInitialEditor::Exact:
        return TextEdit->text();
    case TInitialEditor::Float:
        return NumberEdit->Text();
    case TInitialEditor::DateTime:
        return DateTimeValueText(DateEdit->Date(), TimeEdit->text());
    case TInitialEditor::Time: {
        const auto time = ReadTimeText(TimeEdit->text());
        if (time)
            return time->toString(QStringLiteral("HH:mm:ss"));
        // Only the mask's colons: nothing typed.
        QString typed = TimeEdit->text();
        typed.remove(QLatin1Char(':'));
        return typed.trimmed().isEmpty() ? QString() : TimeEdit->text().trimmed();
    }
    }
    return QString();
}

QString TInitialValueRow::StoredText() const
{
    // A null row stores the kStoredNull marker in place of its text, whatever its editor still
    // holds.
    return IsNull() ? kStoredNull : ValueText();
}

void TInitialValueRow::NullBoxClick()
{
    // The pointers of editors this row never created are skipped.
    const bool enabled = !NullBox->isChecked();
    for (QWidget* editor : {static_cast<QWidget*>(TextEdit), static_cast<QWidget*>(NumberEdit),
                            static_cast<QWidget*>(DateEdit), static_cast<QWidget*>(TimeEdit)})
        if (editor)
            editor->setEnabled(enabled);
}

// Always returns false so the time edit still receives its own focus-out.
bool TInitialValueRow::eventFilter(QObject* watched, QEvent* event)
{
    // Only when the user moves on inside the window: a window being closed
    // or left for another one takes the focus without a word.
    if (watched == TimeEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost for any other reason, such as window activation or a popup, does not trigger
        // the check.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
            CheckTime();
    }
    return false;
}

void TInitialValueRow::CheckTime()
{
    // A half-typed time is put right when the user leaves the edit, not at
    // every key: the message box would take the focus at the first digit.
    const QString text = TimeEdit->text();
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    // Returns without a message when the check is already running, when the edit is disabled
    // because Null is checked, when the time reads fine, or when nothing but colons and blanks was
    // typed.
    if (m_checking || !TimeEdit->isEnabled() || ReadTimeText(text) || digits.trimmed().isEmpty())
        return;
    // m_checking stays set while the modal box is up and focus is handed back, so no second check
    // starts during that time.
    m_checking = true;
    qv::messageDlg(NotAValidTimeText(text), qv::mtError, qv::mbOK);
    TimeEdit->setFocus();
    m_checking = false;
}
