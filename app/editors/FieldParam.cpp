/*
 * A frameless dialog that edits one column definition: name, built-in or domain type, size or
 * precision and scale, null flag, default and computed expression. SetTypes fills the type list,
 * with the domains after a separator line. LoadColumn copies a TColumnDef into the controls, and
 * Column builds the result back on top of a given definition. TypeChanged chooses the size page
 * from the type and ComputedChanged enables the controls a formula replaces. OK, Enter, Up and
 * Down run the name and default checks before accepting, and ExitKind records which of them closed
 * the dialog; a key filter on the default field drops characters that cannot start a valid number.
 */
#include "app/editors/FieldParam.h"

#include "access/QvSqlRead.h"
#include "access/QvSqlText.h"
#include "app/editors/FormControls.h"
#include "app/shell/MyConst.h"
#include "components/CurrEdit.h"
#include "components/SpinEdit.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The separator item between built-in types and domains; choosing it moves the selection to the
// first domain.
const QString DomainsLine = QStringLiteral("--- DOMAINS: ---");
// A placeholder shown in Formula for a column that is not computed; Column never takes it as a
// formula.
const QString NoExpression = QStringLiteral("--- Expression ---");

// The values equal the page indexes, in the order the constructor adds the pages.
enum SizePage { spNone = 0, spSize = 1, spPrecision = 2 };

int PageOf(const QString& type)
{
    // Text types get a size, Decimal and Numeric (any case) get precision and scale, and every
    // other type gets neither.
    if (IsTextColumnType(type))
        return spSize;
    if (type.compare(QLatin1String("Decimal"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Numeric"), Qt::CaseInsensitive) == 0)
        return spPrecision;
    return spNone;
}

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    // The first character of the locale's decimal point, or '.' when the locale gives none.
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

} // namespace

// 0 means no check, 1 means integer and 2 means floating point; domains always get 0. Exact types
// are tested first, so a type both tests accept gets 1.
int DefaultFilterOf(const QString& type, bool isDomain)
{
    if (isDomain)
        return 0;
    if (IsExactNumberColumnType(type))
        return 1;
    return IsNumberColumnType(type) ? 2 : 0;
}

TFieldParam::TFieldParam(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFieldParam"));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("FName"));
    FName->setMaxLength(NameEditMaxLength);
    KeepUpperCase(FName);
    FType = new QComboBox(this);
    FType->setObjectName(QStringLiteral("FType"));
    FType->setMaxVisibleItems(12);
    TypeHint = new QLabel(this);
    TypeHint->setObjectName(QStringLiteral("TypeHint"));
    TypeHint->hide();

    SizePages = new QStackedWidget(this);
    SizePages->setObjectName(QStringLiteral("SizePages"));
    auto* none = new QWidget(SizePages);
    none->setObjectName(QStringLiteral("None"));
    auto* sizePage = new QWidget(SizePages);
    sizePage->setObjectName(QStringLiteral("Size"));
    FSize = new TCurrencyEdit(sizePage);
    FSize->setObjectName(QStringLiteral("FSize"));
    FSize->SetDecimalPlaces(0);
    FSize->SetDisplayFormat(QStringLiteral("0"));
    auto* sizeLayout = new QHBoxLayout(sizePage);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Size:"), sizePage));
    sizeLayout->addWidget(FSize);
    auto* precisionPage = new QWidget(SizePages);
    precisionPage->setObjectName(QStringLiteral("Precision"));
    fPrecision = new TQcSpinEdit(precisionPage);
    fPrecision->setObjectName(QStringLiteral("fPrecision"));
    // Precision runs from 1 to 18 and scale from 0 to 18; the two are not tied to each other here.
    fPrecision->setMinValue(1);
    fPrecision->setMaxValue(18);
    FScale = new TQcSpinEdit(precisionPage);
    FScale->setObjectName(QStringLiteral("FScale"));
    FScale->setMinValue(0);
    FScale->setMaxValue(18);
    auto* precisionLayout = new QHBoxLayout(precisionPage);
    precisionLayout->setContentsMargins(0, 0, 0, 0);
    precisionLayout->addWidget(new QLabel(QStringLiteral("Precision:"), precisionPage));
    precisionLayout->addWidget(fPrecision);
    precisionLayout->addWidget(new QLabel(QStringLiteral("Scale:"), precisionPage));
    precisionLayout->addWidget(FScale);
    SizePages->addWidget(none);
    SizePages->addWidget(sizePage);
    SizePages->addWidget(precisionPage);

    FNull = new QCheckBox(QStringLiteral("NULL"), this);
    FNull->setObjectName(QStringLiteral("FNull"));
    FDefault = new QLineEdit(this);
    FDefault->setObjectName(QStringLiteral("FDefault"));
    // The filter drops keys that would make the default an invalid number.
    FDefault->installEventFilter(this);
    Computed = new QCheckBox(QStringLiteral("Computed By"), this);
    Computed->setObjectName(QStringLiteral("Computed"));
    Formula = new QLineEdit(this);
    Formula->setObjectName(QStringLiteral("Formula"));
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("OK"));
    CancelBtn = MakeButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Field Name:"), FName);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(FType, 1);
    typeRow->addWidget(TypeHint);
    form->addRow(QStringLiteral("Field type:"), typeRow);
    form->addRow(QString(), SizePages);
    form->addRow(QString(), FNull);
    form->addRow(QStringLiteral("Default:"), FDefault);
    form->addRow(Computed, Formula);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setStyleSheet(QStringLiteral("TFieldParam { border: 1px solid palette(dark); }"));

    connect(FType, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    connect(Computed, &QCheckBox::toggled, this, [this] { ComputedChanged(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // ExitKind is set before reject, so the caller can tell Cancel from the other exits.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        ExitKind = ekCancel;
        reject();
    });
}

void TFieldParam::SetTypes(const QStringList& builtIn, const std::vector<TDomainInfo>& domains)
{
    // Blocked, so clearing and refilling do not run TypeChanged on half a list.
    const QSignalBlocker blocker(FType);
    FType->clear();
    FType->addItems(builtIn);
    m_domains = domains;
    m_domainStart = -1;
    if (!domains.empty()) {
        FType->addItem(DomainsLine);
        // m_domainStart is the index of the first domain, one after the separator, and -1 when
        // there are none. For example, 5 built-ins put the separator at 5 and the first domain at
        // 6.
        m_domainStart = FType->count();
        for (const TDomainInfo& domain : domains)
            FType->addItem(domain.Name);
    }
}

bool TFieldParam::IsDomain(const QString& type) const
{
    return DomainType(type) != 0;
}

int TFieldParam::DomainType(const QString& type) const
{
    // The first domain with that exact name wins; 0 stands for no domain found.
    for (const TDomainInfo& domain : m_domains)
        if (domain.Name == type)
            return domain.FieldType;
    return 0;
}

void TFieldParam::LoadColumn(const TColumnDef& column)
{
    // The name is shown in its typed form; Column converts it back.
    FName->setText(QvSql::TypedName(column.Name, m_dialect));
    {
        const QSignalBlocker blocker(FType);
        // MatchFixedString matches regardless of case.
        int index = FType->findText(column.Type, Qt::MatchFixedString);
        if (index < 0 && !column.Type.isEmpty()) {
            // A type the list does not offer (a blob of a sub-type) stays choosable.
            const int at = m_domainStart < 0 ? FType->count() : m_domainStart - 1;
            FType->insertItem(at, column.Type);
            if (m_domainStart >= 0)
                ++m_domainStart;
            index = at;
        }
        FType->setCurrentIndex(index);
    }
    // A size such as "15,2" sets precision 15 and scale 2; any other size goes to FSize and resets
    // precision and scale to 9 and 0. Text that is not a number gives 0.
    const int comma = column.Size.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        fPrecision->setValue(column.Size.left(comma).toInt());
        FScale->setValue(column.Size.mid(comma + 1).toInt());
        FSize->SetValue(0);
    } else {
        FSize->SetValue(column.Size.toInt());
        fPrecision->setValue(9);
        FScale->setValue(0);
    }
    FNull->setChecked(column.Null == QLatin1String("Yes"));
    FDefault->setText(column.Default);
    Computed->setChecked(column.IsComputed());
    // A column that is not computed shows the placeholder instead of an empty formula.
    Formula->setText(column.IsComputed() ? column.Computed : NoExpression);
    // FType's signals were blocked above, so both updates are run here explicitly.
    TypeChanged();
    ComputedChanged();
}

TColumnDef TFieldParam::Column(const TColumnDef& before) const
{
    // Starts from before, so fields this dialog does not edit are kept.
    TColumnDef column = before;
    column.Name = QvSql::NameFromTyped(FName->text(), m_dialect);
    column.Type = FType->currentText();
    switch (SizePages->currentIndex()) {
    // The size is taken from the page that is showing, so a domain or other type without size gets
    // an empty size.
    case spSize: column.Size = QString::number(qRound64(FSize->Value())); break;
    case spPrecision: column.Size = QStringLiteral("%1,%2").arg(fPrecision->AsInteger()).arg(FScale->AsInteger()); break;
    default: column.Size.clear(); break;
    }
    column.Null = FNull->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
    column.Default = FDefault->text();
    // Numbers reach the server with a point, whatever the locale.
    if (DefaultFilterOf(column.Type, IsDomain(column.Type)) == 2)
        column.Default.replace(DecimalSeparator(), QLatin1Char('.'));
    const QString formula = Formula->text().trimmed();
    // A computed column keeps only its formula; type, size, null and default are cleared.
    // Otherwise a formula left over from before is cleared.
    if (Computed->isChecked() && !formula.isEmpty() && formula != NoExpression) {
        column.Computed = formula;
        column.Type.clear();
        column.Size.clear();
        column.Null.clear();
        column.Default.clear();
    } else {
        column.Computed.clear();
    }
    return column;
}

void TFieldParam::TypeChanged()
{
    // Choosing the separator moves to the next item. That change runs TypeChanged again for the
    // domain, so this call returns. A separator that is the last item stays selected.
    if (FType->currentText() == DomainsLine && FType->currentIndex() + 1 < FType->count()) {
        FType->setCurrentIndex(FType->currentIndex() + 1);
        return;
    }
    const QString type = FType->currentText();
    const int domainType = DomainType(type);
    // A domain brings its own size, so it shows no size page, only a hint with the domain's base
    // type.
    SizePages->setCurrentIndex(domainType != 0 ? spNone : PageOf(type));
    if (domainType != 0) {
        for (const TDomainInfo& domain : m_domains)
            if (domain.Name == type)
                TypeHint->setText(QStringLiteral("Base domain type: ") + domain.TypeText);
        TypeHint->show();
    } else {
        TypeHint->hide();
    }
}

void TFieldParam::ComputedChanged()
{
    const bool computed = Computed->isChecked();
    Formula->setEnabled(computed);
    FType->setEnabled(!computed);
    SizePages->setEnabled(!computed);
    FNull->setEnabled(!computed);
    FDefault->setEnabled(!computed);
    // The placeholder is cleared so a new formula starts empty.
    if (computed && Formula->text() == NoExpression)
        Formula->clear();
}

bool TFieldParam::CheckDefault()
{
    const QString text = FDefault->text();
    const int filter = DefaultFilterOf(FType->currentText(), IsDomain(FType->currentText()));
    // There is nothing to check for an empty default, a type without a filter, or a field disabled
    // because the column is computed.
    if (text.isEmpty() || filter == 0 || !FDefault->isEnabled())
        return true;
    // A context value is a default like a number: the server gives its value.
    if (QvSql::IsContextValue(QStringView(text).trimmed()))
        return true;
    bool ok = false;
    if (filter == 1) {
        text.toLongLong(&ok);
        if (!ok)
            qv::showMessage(QStringLiteral("This is not integer value !"));
    } else {
        QString number = text;
        // The locale separator is swapped for a point first, matching what Column stores.
        number.replace(DecimalSeparator(), QLatin1Char('.'));
        number.toDouble(&ok);
        if (!ok)
            qv::showMessage(QStringLiteral("This is not floating point value !"));
    }
    return ok;
}

void TFieldParam::OkBtnClick()
{
    // An empty name only takes focus and shows no message.
    if (FName->text().trimmed().isEmpty()) {
        FName->setFocus();
        return;
    }
    const QString refusal = NameRefusal();
    if (!refusal.isEmpty()) {
        qv::messageDlg(refusal, qv::mtError, qv::mbOK);
        FName->setFocus();
        return;
    }
    if (!CheckDefault()) {
        FDefault->setFocus();
        return;
    }
    ExitKind = ekOk;
    accept();
}

QString TFieldParam::NameRefusal() const
{
    // The leading :: calls the free function, not this member.
    const QString refusal = ::NameRefusal(FName->text(), m_dialect, QStringLiteral(" is not valid Identifier !"));
    if (!refusal.isEmpty())
        return refusal;
    // Only a new column is checked for duplicates, comparing the stored form of the name with
    // m_otherNames.
    if (IsNewColumn && m_otherNames.contains(QvSql::NameFromTyped(FName->text(), m_dialect)))
        return QStringLiteral("Duplicate Field Name !");
    return {};
}

void TFieldParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ExitKind = ekNone;
    // A column counts as new when its name is empty at show time, so LoadColumn must run before
    // the dialog is shown.
    IsNewColumn = FName->text().isEmpty();
    FName->setFocus();
    TypeChanged();
    ComputedChanged();
}

void TFieldParam::keyPressEvent(QKeyEvent* event)
{
    // In the type box, Enter and the arrow keys go to the combo box itself.
    const bool inTypeBox = FType->hasFocus();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter runs the same checks as OK: a duplicate name never reaches the grid.
        if (!inTypeBox)
            OkBtnClick();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Up and Down leave only with a name and a valid default. CheckDefault shows its own
        // message; otherwise the key goes to QDialog unhandled.
        if (!inTypeBox && !FName->text().trimmed().isEmpty() && CheckDefault()) {
            const QString refusal = NameRefusal();
            if (!refusal.isEmpty()) {
                qv::messageDlg(refusal, qv::mtError, qv::mbOK);
                return;
            }
            // ekDown or ekUp tells the caller to move to the next or previous column.
            ExitKind = event->key() == Qt::Key_Down ? ekDown : ekUp;
            accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        ExitKind = ekCancel;
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

bool TFieldParam::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FDefault && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int filter = DefaultFilterOf(FType->currentText(), IsDomain(FType->currentText()));
        const QString text = key->text();
        // Only printable characters are tested, so editing keys pass. The text the field would
        // hold after the key must still start a number, with the decimal separator allowed only
        // for filter 2; returning true drops the key.
        if (filter != 0 && !text.isEmpty() && text.front().isPrint()
            && !BeginsNumberDefault(TextAfterTyping(FDefault, text), filter == 2, DecimalSeparator()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
