// The view side of the wizard framework: TNotifyEventMap (handlers parked while
// values are loaded) and TDataConvertView, the base of every view over a page's
// controls.
//
// Read this first. A view reacts to its controls through handlers it registers
// by key (control name + "." + event name, e.g. "cbbDelimiter.OnChange"). The Qt
// connection made by RegisterEvent never changes; it calls whatever handler is
// installed under the key at that moment. DisableEvents parks every installed
// handler in the event map and installs none, so programmatic writes into the
// controls (loading a session, showing proposals) raise nothing; EnableEvents
// puts them back. Views never own controls: the page does, and may outlive the
// view, so the destructor cuts every connection.
#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/RttiUtil.h"

class QLabel;
class QWidget;

namespace tabulon {

// A change handler; the sender is the view or controller that raised it (or none).
using TNotifyEvent = std::function<void(TObject* sender)>;

class TNotifyEventWrapper {
 public:
  explicit TNotifyEventWrapper(TNotifyEvent handler) : Handler(std::move(handler)) {}
  TNotifyEvent Handler;
};

class TNotifyEventMap {
 public:
  // Appends an entry; a key may occur more than once.
  void Add(const std::string& key, TNotifyEvent handler);
  // The handler of the first entry with the key; none when absent.
  TNotifyEvent Get(const std::string& key) const;
  void Clear() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TNotifyEventWrapper>>> entries_;
};

class TDataConvertView : public TObject {
 public:
  TDataConvertView() = default;
  ~TDataConvertView() override;
  TDataConvertView(const TDataConvertView&) = delete;
  TDataConvertView& operator=(const TDataConvertView&) = delete;

  // Raised by DoChange; the owning controller sets it.
  TNotifyEvent OnChange;

  // Connects the control's event to the handler and records the pair so that
  // DisableEvents can silence it. Events: "OnChange" (text of an edit, path edit
  // or combo box; value of a spin box; state of a check box) and "OnClick"
  // (button pressed, or check box toggled by the user or the program).
  void RegisterEvent(QWidget* control, const std::string& eventName, TNotifyEvent handler);
  // Nested calls are counted: only the outermost pair parks and restores.
  void DisableEvents();
  void EnableEvents();
  bool EventsDisabled() const { return disabledDepth_ > 0; }
  const TNotifyEventMap& EventMap() const { return eventMap_; }
  // The keys registered, in order.
  std::vector<std::string> RegisteredEvents() const;

  void DoChange(TObject* sender);

  // slot 0: the view's own checks of the user's input; shows its own message.
  virtual bool Validate() { return true; }

 protected:
  // Where a failure inside a handler ends up (a handler runs inside the event
  // loop, which must not see an exception): the page's problem label when the
  // view has one, else a message box.
  virtual void ReportEventError(const QString& message);
  // The label that shows what is wrong with the page's input, or none.
  QLabel* problemLabel_ = nullptr;
  void ShowProblem(const QString& text);
  // Runs `action`, turning a failure into ReportEventError; answers success.
  bool Guarded(const std::function<void()>& action);

 private:
  struct TEntry {
    std::string Key;
    QWidget* Control;
    TNotifyEvent Installed;
  };
  void Fire(size_t index);
  std::vector<TEntry> entries_;
  std::vector<QMetaObject::Connection> connections_;
  TNotifyEventMap eventMap_;
  int disabledDepth_ = 0;
};

// Silences a view's events for the lifetime of the guard (nothing for none).
class TEventsSilencer {
 public:
  explicit TEventsSilencer(TDataConvertView* view) : view_(view) {
    if (view_) view_->DisableEvents();
  }
  ~TEventsSilencer() {
    if (view_) view_->EnableEvents();
  }
  TEventsSilencer(const TEventsSilencer&) = delete;
  TEventsSilencer& operator=(const TEventsSilencer&) = delete;

 private:
  TDataConvertView* view_;
};

}  // namespace tabulon
