/*
 * Builds the Platform from the member services and installs it, keeping the previous platform for
 * the destructor.
 */
#include "platform/headless/HeadlessPlatform.h"

namespace kastrell {

HeadlessPlatform::HeadlessPlatform()
    : platform{&files, &codePages, &clock, &boxes, &diagnostics, &system, &colours, &clipboard, &loop, &processes}, previous_(SetPlatform(&platform)) {}

HeadlessPlatform::~HeadlessPlatform() { SetPlatform(previous_); }

}  // namespace kastrell
