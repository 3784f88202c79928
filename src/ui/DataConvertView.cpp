/*
 * Binds Qt control signals to handlers stored per control under the key "objectName.eventName". A
 * signal calls Fire with its entry's index, and Fire runs the installed handler inside Guarded. An
 * exception is therefore logged and reported instead of leaving the slot. DisableEvents parks the
 * handlers in the event map and EnableEvents puts them back by key, nesting by a depth counter, so
 * values can be loaded into controls without firing handlers.
 */
#include "ui/DataConvertView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "log/Log.h"
#include "ui/Dialogs.h"
#include "ui/PathEdit.h"

namespace tabulon {

void TNotifyEventMap::Add(const std::string& key, TNotifyEvent handler) {
  entries_.emplace_back(key, std::make_unique<TNotifyEventWrapper>(std::move(handler)));
}

TNotifyEvent TNotifyEventMap::Get(const std::string& key) const {
  // The first entry with the key wins; an unknown key gives a null handler.
  for (const auto& [k, w] : entries_)
    if (k == key) return w->Handler;
  return nullptr;
}

TDataConvertView::~TDataConvertView() {
  for (auto& c : connections_) QObject::disconnect(c);
}

void TDataConvertView::RegisterEvent(QWidget* control, const std::string& eventName, TNotifyEvent handler) {
  if (!control) return;
  size_t index = entries_.size();
  // The index is fixed at registration, which works because entries are only ever appended. A
  // control of no matching type keeps its entry with an empty connection.
  entries_.push_back({control->objectName().toStdString() + "." + eventName, control, std::move(handler)});
  auto fire = [this, index] { Fire(index); };
  QMetaObject::Connection c;
  if (eventName == "OnClick") {
    // A checkbox's "OnClick" uses toggled, so changes made in code fire as well. Other event names
    // are matched by control type in the order tested, starting with TPathEdit.
    if (auto* check = qobject_cast<QCheckBox*>(control))
      c = QObject::connect(check, &QCheckBox::toggled, control, fire);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
      c = QObject::connect(button, &QAbstractButton::clicked, control, fire);
  } else {
    if (auto* path = qobject_cast<TPathEdit*>(control))
      c = QObject::connect(path, &TPathEdit::textChanged, control, fire);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
      c = QObject::connect(combo, &QComboBox::currentTextChanged, control, fire);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
      c = QObject::connect(spin, &QSpinBox::valueChanged, control, fire);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
      c = QObject::connect(check, &QCheckBox::toggled, control, fire);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      c = QObject::connect(edit, &QLineEdit::textChanged, control, fire);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
      c = QObject::connect(text, &QPlainTextEdit::textChanged, control, fire);
  }
  connections_.push_back(c);
}

void TDataConvertView::Fire(size_t index) {
  TNotifyEvent handler = entries_[index].Installed;  // a copy: the handler may silence the view
  if (!handler) return;
  Guarded([&] { handler(this); });
}

bool TDataConvertView::Guarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string("View event: ") + e.what());
    ReportEventError(QString::fromStdString(e.what()));
  }
  return false;
}

void TDataConvertView::ReportEventError(const QString& message) {
  if (problemLabel_) {
    // What the page already says about its input is the clearer message.
    if (problemLabel_->text().isEmpty()) ShowProblem(message);
  } else {
    // Without a problem label, a message box is shown, parented to the first registered control's
    // window, or to none when nothing is registered.
    ShowMessage(entries_.empty() ? nullptr : entries_.front().Control->window(), message);
  }
}

void TDataConvertView::ShowProblem(const QString& text) {
  if (!problemLabel_) return;
  problemLabel_->setText(text);
  problemLabel_->setVisible(!text.isEmpty());
}

void TDataConvertView::DisableEvents() {
  // Only the outermost call parks handlers. For example, two DisableEvents calls and one
  // EnableEvents leave the depth at 1 and the handlers still off.
  if (disabledDepth_++ > 0) return;
  for (TEntry& e : entries_) {
    eventMap_.Add(e.Key, std::move(e.Installed));
    e.Installed = nullptr;
  }
}

void TDataConvertView::EnableEvents() {
  // An EnableEvents call without a matching DisableEvents does nothing.
  if (disabledDepth_ == 0 || --disabledDepth_ > 0) return;
  for (TEntry& e : entries_) e.Installed = eventMap_.Get(e.Key);
  eventMap_.Clear();
}

std::vector<std::string> TDataConvertView::RegisteredEvents() const {
  std::vector<std::string> keys;
  for (const TEntry& e : entries_) keys.push_back(e.Key);
  return keys;
}

void TDataConvertView::DoChange(TObject* sender) {
  if (OnChange) OnChange(sender);
}

}  // namespace tabulon
