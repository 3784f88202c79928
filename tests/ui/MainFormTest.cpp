#include <QMdiArea>

#include "support/UiTest.h"
#include "ui/MainForm.h"

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void titleAndTabbedWorkspace() {
    tabulon::TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Tabulon"));
    auto* area = form.findChild<QMdiArea*>("Workspace");
    QVERIFY(area != nullptr);
    QCOMPARE(area->viewMode(), QMdiArea::TabbedView);
    QCOMPARE(form.centralWidget(), static_cast<QWidget*>(area));
  }
};

TABULON_UI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
