// A progress sink that shows nothing; its questions answer no and cancel.
#pragma once

#include "dvdGenProgress.h"

namespace project_test
{

class QuietSink : public IdvdGenerateSink
{
  public:
    void SetTaskInfo(char const*) override {}
    void SetTotalPos(int) override {}
    void SetCurrentTaskInfo(char const*) override {}
    void SetCurrentPos(int) override {}
    int ShowMsgBoxYesNo(char const*) override { return kAnswerNo; }
    int ShowMsgBoxRetryIgnoreCancel(char const*) override { return kAnswerCancel; }
};

} // namespace project_test
