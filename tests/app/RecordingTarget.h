// A command target for the logic tests: records what it is asked to do.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ShellTarget.h"
#include "text/CMyEditDoc.h"

namespace kastrell::test {

// Each ShellTarget call appends one text line to calls, so a test compares the whole sequence of
// requests as strings. The public fields at the end script what the queries answer.
class RecordingTarget final : public ShellTarget {
 public:
  // readOnly is checked before noRecent, so a read-only open records "open_read" whatever noRecent
  // says. A failed open is still recorded, but only a successful one is counted.
  bool OpenDocument(const std::string& path, const OpenFlags& flags) override {
    calls.push_back(std::string(flags.readOnly ? "open_read " : flags.noRecent ? "open_nomru " : "open ") + path);
    if (failOpen) return false;
    ++documents;
    return true;
  }
  void NewDocument() override {
    calls.push_back("new");
    ++documents;
  }
  bool printed = true;  // what PrintDocument answers
  bool PrintDocument(const std::string& path, const PrinterChoice* printer) override {
    calls.push_back("print " + path + (printer ? " on " + printer->printer : ""));
    return printed;
  }
  // onActivate lets a test run code in the middle of an activation, for example to change the
  // scripted state.
  void Activate(const std::string& token) override {
    calls.push_back("activate " + token);
    if (onActivate) onActivate();
  }
  void CloseUntouchedUntitled() override { calls.push_back("close untitled"); }
  // Counts opens and new documents, and nothing here lowers it.
  int DocumentCount() override { return documents; }
  bool ModalActive() override { return modal; }
  CMyEditDoc* ActiveTextDocument() override { return active; }
  void SetCaret(TextPos pos) override {
    calls.push_back("caret " + std::to_string(pos.line) + ":" + std::to_string(pos.column));
  }
  void CloseMainWindow() override { calls.push_back("close window"); }
  bool OpeningDocument() override { return opening; }

  std::vector<std::string> calls;
  int documents = 0;
  bool modal = false;
  bool opening = false;
  bool failOpen = false;
  CMyEditDoc* active = nullptr;
  std::function<void()> onActivate;
};

}  // namespace kastrell::test
