#include "modHelpers.h"

#include "IniFile.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "modMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cmath>

namespace {
QChar separatorOf(const QString &path)
{
    return path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
}
} // namespace

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool FolderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString GetFileNamePart(const QString &path, int part)
{
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    const QString name = path.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    switch (part) {
    case 1:
        return dot < 0 ? name : name.left(dot);
    case 2:
        return dot < 0 ? QString() : name.mid(dot + 1);
    default:
        return name;
    }
}

QString GetFolderPart(const QString &path)
{
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    return sep < 0 ? QString() : path.left(sep + 1);
}

QString MakeSafeFileName(const QString &path)
{
    const qsizetype sep = path.lastIndexOf(separatorOf(path));
    QString name = path.mid(sep + 1);
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return path.left(sep + 1) + name;
}

QString GetNextAvailFile(const QString &path, bool nameOnly)
{
    const QString folder = GetFolderPart(path);
    const QString base = GetFileNamePart(path, 1);
    const QString ext = GetFileNamePart(path, 2);
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString candidate = base + dotExt;
    for (int counter = 1; FileExists(folder + candidate); ++counter) {
        if (counter > 997) {
            TrapError(58, QStringLiteral("File already exists"), QStringLiteral("GetNextAvailFile"),
                      QStringLiteral("Module"), QStringLiteral("modMain"), __LINE__);
            return {};
        }
        candidate = base + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')') + dotExt;
    }
    return nameOnly ? candidate : folder + candidate;
}

bool ClearFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QDateTime GetFileModifiedDate(const QString &path)
{
    QDateTime t = SystemServices::fileModified(path);
    if (!t.isValid())
        return ZeroDate();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QString ReadIniString(const QString &section, const QString &key, const QString &file)
{
    return IniFile::readString(section, key, QString(), file.isEmpty() ? SettingsFile : file).left(254);
}

int WriteIniString(const QString &section, const QString &key, const QString &value, const QString &file)
{
    return IniFile::writeString(section, key, value, file.isEmpty() ? SettingsFile : file) ? 1 : 0;
}

void ValidateInt(QLineEdit *box)
{
    if (!box)
        return;
    const QString text = box->text();
    if (text.isEmpty())
        return;
    // Numeric by the number rules: optional blanks and sign, digits with at most one point.
    static const QRegularExpression numeric(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!numeric.match(text).hasMatch()) {
        SystemServices::beep();
        box->setText(NumberText(std::abs(ReadNumber(text))));
        if (box->focusPolicy() != Qt::NoFocus && box->isEnabled()) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    const double v = ReadNumber(text);
    if (v > 32767)
        box->setText(QStringLiteral("32767"));
    else if (v < 0)
        box->setText(QStringLiteral("0"));
}

void SetFormBackColor(QWidget *window, quint32 winColor)
{
    if (!window)
        return;
    const QColor c = WinColor::toQColor(winColor);
    auto paint = [&c](QWidget *w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paint(window);
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QGroupBox *>(w) || qobject_cast<QCheckBox *>(w) ||
            qobject_cast<QRadioButton *>(w) ||
            (qobject_cast<QFrame *>(w) && w->metaObject() == &QFrame::staticMetaObject) ||
            w->property("pictureBox").toBool())
            paint(w);
    }
}

void SetColumnKey(QTreeWidget *list, int column, const QString &key)
{
    list->headerItem()->setData(column, Qt::UserRole, key);
}

int GetColumnIndex(QTreeWidget *list, const QString &key)
{
    if (list) {
        for (int i = 0; i < list->columnCount(); ++i)
            if (list->headerItem()->data(i, Qt::UserRole).toString() == key)
                return i;
    }
    TrapError(35601, QStringLiteral("Element not found"), QStringLiteral("GetColumnIndex"),
              QStringLiteral("Module"), QStringLiteral("modMain"), __LINE__);
    return -1;
}

bool IsFormLoaded(const QString &name)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == name)
            return true;
    return false;
}
