// The window helpers: whole-number boxes, the column lookup by key and whether a window is loaded.
#include "../core/XdgTestHome.h"
#include "FormHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

static const XdgTestHome g_home;

class tst_FormHelpers : public QObject
{
    Q_OBJECT

private slots:
    // ValidateInt keeps a whole number within 0 to 32767 and selects the corrected text when the
    // input held a letter. For example, "40000" becomes "32767" unselected, while "99999x" becomes
    // "32767" selected.
    void validateInt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("selected");
        QTest::newRow("too large") << "40000" << "32767" << false;
        QTest::newRow("negative") << "-3" << "0" << false;
        QTest::newRow("trailing letter") << "12x" << "12" << true;
        QTest::newRow("letters") << "ab" << "0" << true;
        QTest::newRow("negative with letter") << "-5x" << "5" << true;
        QTest::newRow("too large with letter") << "99999x" << "32767" << true;
        // Empty text and a fraction are left as they are.
        QTest::newRow("empty stays") << "" << "" << false;
        QTest::newRow("fraction stays") << "12.5" << "12.5" << false;
        QTest::newRow("in range") << "250" << "250" << false;
    }
    void validateInt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, selected);
        QLineEdit box;
        box.setText(typed);
        ValidateInt(&box);
        QCOMPARE(box.text(), expected);
        // An empty result has nothing to select, so the expected selection is masked with
        // !expected.isEmpty().
        QCOMPARE(box.hasSelectedText(), selected && !expected.isEmpty());
    }

    // Each column gets a key, and a key that no column has gives -1.
    void columnByKey()
    {
        QTreeWidget list;
        list.setColumnCount(3);
        SetColumnKey(&list, 0, "host");
        SetColumnKey(&list, 1, "name");
        SetColumnKey(&list, 2, "status");
        QCOMPARE(GetColumnIndex(&list, "name"), 1);
        QCOMPARE(GetColumnIndex(&list, "status"), 2);
        QCOMPARE(GetColumnIndex(&list, "nope"), -1);
    }

    // The widget is found by its object name without being shown. The lookup is case-sensitive.
    void formLoadedByExactName()
    {
        QWidget w;
        w.setObjectName("frmSettings");
        QVERIFY(IsFormLoaded("frmSettings"));
        QVERIFY(!IsFormLoaded("frmsettings"));
    }
};

QTEST_MAIN(tst_FormHelpers)
#include "tst_formhelpers.moc"
