// The child windows of the main window: TMDIPager keeps one tab per child window
// (tab pop-up Close / Rename); TDBConvertFormManager opens SQL windows in it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QWidget;

namespace tabulon {

class TDBObjectFactory;
class TSqlForm;

class TMDIPager : public QObject {
  Q_OBJECT

 public:
  TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* owner);

  // Adds `child` as a maximised child window with a tab titled `title`; answers
  // its frame.
  QMdiSubWindow* AddChild(QWidget* child, const QString& title);
  void ActivatePage(int index);
  int PageCount() const;
  // Closes every child, last first.
  void CloseAll();
  void ClosePage(int index);
  void RenamePage(int index);
  QWidget* PageWidget(int index) const;
  QMenu* TabMenu() const { return tabMenu_; }
  int PopupIndex() const { return popupIndex_; }

 private:
  int IndexOfTag(int tag) const;
  QMdiSubWindow* WindowOfTag(int tag) const;
  void ChildGone(int tag);

  QMdiArea* area_;
  // The tab bar may be destroyed before the child windows when the main window goes.
  QPointer<QTabBar> tabs_;
  QWidget* owner_;
  QMenu* tabMenu_;
  int popupIndex_ = -1;
  // The tag of the current tab, so a closing child's successor follows the tabs' rule
  // and not the child area's own choice.
  int currentTag_ = 0;
  int nextTag_ = 1;
};

class TDBConvertFormManager : public QObject {
  Q_OBJECT

 public:
  TDBConvertFormManager(QMdiArea* area, QTabBar* tabs, QWidget* owner);
  TMDIPager& Pager() { return *pager_; }
  void SetFactory(TDBObjectFactory* factory) { factory_ = factory; }

  int PageCount() const { return pager_->PageCount(); }
  void ActivatePage(int index) { pager_->ActivatePage(index); }
  void CloseAll() { pager_->CloseAll(); }

  TSqlForm* NewQuery();
  TSqlForm* OpenSqlFile(const QString& fileName);
  TSqlForm* OpenQuery(const QString& sql);

 private:
  TSqlForm* NewSqlForm(const QString& title);

  TMDIPager* pager_;
  QWidget* owner_;
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace tabulon
