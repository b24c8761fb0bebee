#include "screens/screen_lines.h"

#include <initializer_list>
#include <utility>

#include "host/composed_lines.h"
#include "host/shared_state.h"
#include "screens/drawing.h"
#include "texts/language_state.h"

namespace screens {

std::vector<ScreenLine> screenLines(int step, bool* error) {
  std::vector<ScreenLine> shown;
  if (error != nullptr) *error = false;
  auto lines = [&](int x, std::initializer_list<std::pair<int, int>> rows) {
    for (const auto& [n, y] : rows) shown.push_back({x, y, lineText(n)});
  };
  const bool rtl = rightToLeftLayout();
  if (step == StepLookingForMobile) {
    lines(220, {{23, 320}});
    shown.push_back({220, 340, fromCodePage(portCountLine(rtl))});
    shown.push_back({220, 360, fromCodePage(checkingPortLine(rtl))});
    return shown;
  }
  const std::string error1 = errorLine1();
  if (!error1.empty()) {
    if (error != nullptr) *error = true;
    shown.push_back({220, 300, fromCodePage(error1)});
    shown.push_back({220, 320, fromCodePage(errorLine2())});
    return shown;
  }
  switch (step) {
    case StepInitialisation:
    case StepManualPreCheck: lines(220, {{15, 320}, {16, 340}, {17, 360}}); break;
    case StepLanguage: lines(110, {{2, 320}}); break;
    case StepConnect: lines(130, {{18, 300}, {19, 320}, {20, 340}, {21, 360}, {22, 380}}); break;
    case StepMobileFound:
      shown.push_back({220, 320, fromCodePage(phoneFoundLine(rtl))});
      lines(220, {{27, 340}, {28, 360}});
      break;
    case StepEraseFlash: lines(220, {{29, 320}, {30, 340}, {31, 360}}); break;
    case StepTransferSW: lines(220, {{32, 320}, {33, 340}, {34, 360}}); break;
    case StepTestSW: lines(220, {{35, 320}, {36, 340}, {37, 360}}); break;
    case StepReady: lines(110, {{38, 320}, {39, 340}, {40, 360}}); break;
    case StepNoMobileFound: lines(110, {{56, 300}, {57, 320}, {58, 340}, {59, 360}}); break;
    case StepManualStart: lines(110, {{60, 300}, {61, 320}, {62, 340}, {63, 360}}); break;
    case StepManualOnOff: lines(220, {{64, 340}, {65, 360}}); break;
    default: break;
  }
  return shown;
}

}  // namespace screens
