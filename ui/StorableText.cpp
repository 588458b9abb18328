#include "StorableText.h"

#include "Ansi.h"
#include "SystemServices.h"
#include "modMain.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <QValidator>

#include <memory>

namespace {
const QString Explanation = QStringLiteral(
    ".\r\n\r\nThe workspace file, the options file and the units hold only the characters of the Western "
    "European alphabet (Windows-1252). The text was not taken.");

// What the operator calls a box: its accessible name, or else the text of the label that leads to
// it, without its "&" and closing ":"; empty when it has neither.
QString fieldName(const QWidget *box)
{
    if (!box->accessibleName().isEmpty())
        return box->accessibleName();
    if (box->parentWidget()) {
        for (const QLabel *label : box->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() != box)
                continue;
            QString text = label->text().remove(QLatin1Char('&')).trimmed();
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        }
    }
    return {};
}

// Tells the operator once the edit has been refused: not from inside the box's own handling of the
// key (a message box runs an event loop of its own), and in one box for the edits refused before it
// shows (keys typed faster than the box comes up).
void tellRefused(QWidget *box, const QString &characters)
{
    // A password field hides what was typed: its message names the field, not the characters.
    const auto *line = qobject_cast<const QLineEdit *>(box);
    const bool hidden = line && line->echoMode() != QLineEdit::Normal;
    const char *const Pending = "qarnRefusedCharacters";
    const QString before = box->property(Pending).toString();
    // Every character handed in is one the code page has no code for: the list of those, each once.
    box->setProperty(Pending, Ansi::unrepresentable(before + characters));
    if (!before.isEmpty())
        return; // the box is on its way
    const QPointer<QWidget> guarded(box);
    QTimer::singleShot(0, box, [guarded, Pending, hidden] {
        if (!guarded)
            return;
        const QString refused = guarded->property(Pending).toString();
        guarded->setProperty(Pending, QString());
        MsgBox::show(MsgBox::Information, ProgramTitle(),
                     hidden ? UnstorablePasswordMessage(fieldName(guarded)) : UnstorableTextMessage(refused));
    });
}

// Refuses an edit that brings in such characters; any other edit is judged by the box's validator
// before (a length limit, say).
class StorableValidator : public QValidator
{
public:
    StorableValidator(QLineEdit *box, const QValidator *before)
        : QValidator(box), m_box(box), m_before(before)
    {}
    State validate(QString &input, int &pos) const override
    {
        const QString refused = Ansi::unrepresentable(input);
        if (!refused.isEmpty()) {
            tellRefused(m_box, refused);
            return Invalid;
        }
        return m_before ? m_before->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (m_before)
            m_before->fixup(input);
    }

private:
    QLineEdit *m_box;
    const QValidator *m_before; // a child of the box, as this one is
};

// Judges what the operator typed into a box once he is done with it (RefuseUnstorableTextWhenDone).
class TypedTextJudge : public QObject
{
public:
    static constexpr const char *Name = "qarnTypedTextJudge";

    explicit TypedTextJudge(QLineEdit *box) : QObject(box), m_box(box), m_before(box->text())
    {
        setObjectName(QLatin1String(Name));
        // An edit of the operator tells textEdited before textChanged; a text the program writes
        // tells textChanged alone, and it is taken as it is.
        connect(box, &QLineEdit::textEdited, this, [this] { m_edit = m_typed = true; });
        connect(box, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (m_edit) {
                m_edit = false;
                return;
            }
            m_typed = false;
            m_before = text;
        });
        box->installEventFilter(this);
    }

    // The typed text is kept, or the box goes back to what it held before the edit; returns the
    // characters that could not be kept (empty when the text was kept or nothing was typed).
    QString judge()
    {
        if (!m_typed)
            return {};
        m_typed = false;
        const QString refused = Ansi::unrepresentable(m_box->text());
        if (refused.isEmpty())
            m_before = m_box->text();
        else
            m_box->setText(m_before);
        return refused;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool enter =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (watched == m_box && (event->type() == QEvent::FocusOut || enter))
            if (const QString refused = judge(); !refused.isEmpty())
                tellRefused(m_box, refused);
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_box;
    QString m_before; // the text before the operator's edit
    bool m_typed = false;
    bool m_edit = false;
};
} // namespace

QString UnstorableTextMessage(const QString &characters)
{
    QStringList named;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const bool pair = characters[i].isHighSurrogate() && i + 1 < characters.size();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(characters[i], characters[i + 1]) : characters[i].unicode();
        named << characters.mid(i, pair ? 2 : 1) +
                     QStringLiteral(" (U+%1)").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
        i += pair ? 1 : 0;
    }
    return QStringLiteral("These characters cannot be stored: ") + named.join(QStringLiteral(", ")) +
           Explanation;
}

QString UnstorablePasswordMessage(const QString &field)
{
    const QString where = field.isEmpty()
                              ? QStringLiteral("the password field")
                              : QStringLiteral("the password field \"") + field + QLatin1Char('"');
    return QStringLiteral("Characters typed into ") + where + QStringLiteral(" cannot be stored") +
           Explanation;
}

bool StorableOrTold(const QString &text)
{
    const QString refused = Ansi::unrepresentable(text);
    if (refused.isEmpty())
        return true;
    MsgBox::show(MsgBox::Information, ProgramTitle(), UnstorableTextMessage(refused));
    return false;
}

void RefuseUnstorableText(QLineEdit *box)
{
    if (box)
        box->setValidator(new StorableValidator(box, box->validator()));
}

void RefuseUnstorableTextWhenDone(QLineEdit *box)
{
    if (box)
        new TypedTextJudge(box);
}

void JudgeTypedText(QLineEdit *box)
{
    auto *judge =
        box ? box->findChild<QObject *>(QLatin1String(TypedTextJudge::Name), Qt::FindDirectChildrenOnly)
            : nullptr;
    if (!judge)
        return;
    if (const QString refused = static_cast<TypedTextJudge *>(judge)->judge(); !refused.isEmpty())
        MsgBox::show(MsgBox::Information, ProgramTitle(), UnstorableTextMessage(refused));
}

void RefuseUnstorableText(QPlainTextEdit *box)
{
    if (!box)
        return;
    // The box has no validator: a change that brings such characters in is undone at once, the
    // cursor where it was.
    auto kept = std::make_shared<QString>(box->toPlainText());
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, kept] {
        const QString now = box->toPlainText();
        const QString refused = Ansi::unrepresentable(now);
        if (refused.isEmpty()) {
            *kept = now;
            return;
        }
        const int position = qMin(box->textCursor().position(), int(kept->size()));
        {
            const QSignalBlocker quiet(box);
            box->setPlainText(*kept);
        }
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(qMin(position, int(kept->size())));
        box->setTextCursor(cursor);
        tellRefused(box, refused);
    });
}
