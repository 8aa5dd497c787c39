/*
 * Shows a message box through QMessageBox and turns its outcome into the platform's Answer. Show
 * maps the request's button set and icon to Qt's, relabels the standard buttons with the
 * interface's strings and marks the requested default button. It then runs the box modally and
 * maps the pressed button back, using the set's DefaultAnswer for any other result. Each result
 * also reports whether Shift was held as the box closed.
 */
#include "platform/qt/QtMessageBoxes.h"

#include "platform/Busy.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QMessageBox>

namespace kastrell {

namespace {
// Each Buttons set becomes the matching OR of Qt standard buttons; a value outside the switch gets
// a lone Ok.
QMessageBox::StandardButtons ToQt(Buttons b) {
  switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

// Stop maps to Qt's Critical icon; a value outside the switch gives no icon.
QMessageBox::Icon ToQt(Icon i) {
  switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// The buttons' texts in the interface's language (Qt's own are English).
void NameButtons(QMessageBox& box) {
  static constexpr struct {
    QMessageBox::StandardButton button;
    unsigned text;
  } kTexts[] = {{QMessageBox::Ok, 42327},    {QMessageBox::Cancel, 20024}, {QMessageBox::Yes, 40193},
                {QMessageBox::No, 40194},    {QMessageBox::Retry, 40195},  {QMessageBox::Abort, 40196},
                {QMessageBox::Ignore, 40197}};
  // Each standard button is paired with a string number for LoadString; buttons not in this box's
  // set are skipped, since box.button returns null for them.
  for (const auto& t : kTexts)
    if (QAbstractButton* b = box.button(t.button)) b->setText(QString::fromUtf8(LoadString(t.text)));
}

// Any return value of exec that is not one of the seven standard buttons falls back to the set's
// DefaultAnswer.
Answer FromQt(int button, Buttons set) {
  switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Ignore: return Answer::Ignore;
    default: return DefaultAnswer(set);
  }
}
}  // namespace

MessageResult QtMessageBoxes::Show(const MessageRequest& request) {
  // The box runs a nested event loop; timer work must wait until it closes.
  ScopedModalOperation modal;
  QString caption = request.caption.empty() ? QStringLiteral("Kastrell") : QString::fromStdString(request.caption);
  QMessageBox box(ToQt(request.icon), caption, QString::fromStdString(request.text), ToQt(request.buttons),
                  parent_);
  NameButtons(box);
  if (request.defaultAnswer) {
    static constexpr struct {
      Answer answer;
      QMessageBox::StandardButton button;
    } kButtons[] = {{Answer::Ok, QMessageBox::Ok},       {Answer::Cancel, QMessageBox::Cancel},
                    {Answer::Yes, QMessageBox::Yes},     {Answer::No, QMessageBox::No},
                    {Answer::Retry, QMessageBox::Retry}, {Answer::Abort, QMessageBox::Abort},
                    {Answer::Ignore, QMessageBox::Ignore}};
    // Every entry is checked, and only the one equal to the requested answer sets the default
    // button.
    for (const auto& b : kButtons)
      if (b.answer == *request.defaultAnswer) box.setDefaultButton(b.button);
  }
  int button = box.exec();
  // The modifiers are queried after exec returns, so they tell the keys held as the box closed,
  // not as it opened.
  bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  return MessageResult{FromQt(button, request.buttons), shift};
}

// The kind is ignored: every kind gives the same application beep.
void QtMessageBoxes::Beep(BeepKind) { QApplication::beep(); }

bool QtMessageBoxes::ShiftHeld() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

}  // namespace kastrell
