// The application object with a boundary around every event: what a handler
// throws stops here instead of unwinding through Qt. Out of memory shows the
// out-of-memory message and the program goes on (the command that ran out
// changed nothing: the editing core undoes a partial change); anything else
// keeps the work of modified documents and ends the program with the reason
// on standard error (see app/FatalEnd.h).
#pragma once
#include <QApplication>

namespace kastrell {

class GuardedApplication final : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kastrell
