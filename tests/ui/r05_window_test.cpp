// The R05 program's window: language and agreement first, the initialisation
// after them, one background picture, the title at (110, 25) and light-blue
// buttons; a whole update clicked through against a simulated phone.
#include <QComboBox>
#include <QFile>

#include <set>

#include "host/payload_keys.h"
#include "host/product_variant.h"
#include "phonesim/simulator.h"
#include "support/flash_image_check.h"
#include "support/pty_peer.h"
#include "ui/close_dialog.h"
#include "ui_fixture.h"

namespace {

using uitest::Click;
using uitest::WhenDialogOpens;

constexpr int kStepWaitMs = 60000;
const QPoint kSingleButton(340, 345);

class R05Window : public uitest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    setProductVariant(kR05Variant);
  }
  void TearDown() override {
    ViewTest::TearDown();
    setProductVariant(kR10Variant);
  }

  void AgreeWhenAsked() {
    WhenDialogOpens([](QDialog* dialog) {
      dialog->grab().save(QString::fromStdString(uitest::ScreenshotPath("r05_dialog_Agreement")));
      Click(dialog, QPoint(50, 320));   // the word "Agree"
      Click(dialog, QPoint(210, 350));  // Continue
    });
  }

  // The picture R05 draws, as the program carries it.
  static QImage Background() {
    QFile file(":/pictures/background_r05.bmp");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QImage::fromData(file.readAll(), "BMP").convertToFormat(QImage::Format_RGB32);
  }

  // The variant's look at pixels: the title centred on (110, 25), nothing
  // drawn where R10 has its title, model picture and logo, the button in R05's blue.
  void ExpectR05Look(const QImage& image, bool button) {
    const QRect title = uitest::DarkBox(image, 25, 0, 220);
    ASSERT_FALSE(title.isEmpty()) << "no title near (110, 25)";
    EXPECT_NEAR(title.center().x(), 110, 3);
    const QImage background = Background();
    ASSERT_EQ(background.size(), QSize(440, 284));
    int differing = 0;
    for (int y = 0; y < 284; ++y) {
      for (int x = 220; x < 440; ++x) differing += image.pixel(x, y) != background.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "the right half of the picture is R05's background alone (no model, no title)";
    for (int y = 399; y < 429; ++y) {
      for (int x = 350; x < 440; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "a logo at " << x << "," << y;
    }
    if (button) {
      EXPECT_EQ(image.pixel(303, 327), qRgb(51, 152, 203));
    }
  }
};

TEST_F(R05Window, ScreensComeInR05OrderThroughAWholeUpdate) {
  std::string error;
  auto phone = phonesim::Simulator::OnPty("{}", &error);
  ASSERT_TRUE(phone) << error;
  testsupport::SerialTableFile table({{0, phone->slave_path()}});

  ShowAt(StepLanguage, ViewOptions{UPDATETOOL_R05_PROGRAM, true});
  EXPECT_EQ(frame_->windowTitle(), QString("R10/R11/R12/R12X UpdateTool V. 0.99") + developmentKeysNote());
  std::vector<int> steps{UpdateStep.load()};
  std::set<int> saved;
  // Notes the step shown now when it is a new one, with a screenshot the first time.
  auto note = [&] {
    const int step = UpdateStep.load();
    if (step != steps.back()) steps.push_back(step);
    if (saved.insert(step).second) Shot(std::string("r05_") + updateStepName(step));
  };
  // The screens the view changes to itself are noted where the test knows
  // them. The update's own steps come from its thread without a word to the
  // view: a 20 ms watch notes them (the transfer, the one the order requires
  // of it, lasts more than a second).
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, note);
  watch.start(20);

  // The first screen: no initialisation has run yet.
  ASSERT_EQ(UpdateStep.load(), StepLanguage);
  EXPECT_TRUE(view()->choiceList()->isVisible());
  EXPECT_FALSE(softwareInfoKnown.load());
  ExpectR05Look(Shot("r05_screen_Language"), true);

  AgreeWhenAsked();
  Click(view(), kSingleButton);  // Start
  // The agreement started the initialisation (a quick one may have ended already).
  EXPECT_TRUE(UpdateStep.load() == StepInitialisation || UpdateStep.load() == StepConnect) << UpdateStep.load();
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepConnect && !view()->timer().isActive(), kStepWaitMs);
  // The connection screen lasts only until the click below: no watch can be
  // relied on to look at it in time.
  note();
  EXPECT_TRUE(softwareInfoKnown.load());
  ExpectR05Look(Shot("r05_screen_Connect"), true);

  Click(view(), kSingleButton);  // Continue
  note();  // the search, which the click starts
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepReady && !view()->timer().isActive(), 4 * kStepWaitMs);
  note();
  EXPECT_EQ(errorLine1(), "") << errorLine2();
  QTest::qWait(100);
  ExpectR05Look(Shot("r05_screen_Ready"), true);

  watch.stop();
  // Steps the 20 ms watch may miss (the brief initialisation, erase and test) are left out of the
  // order checked; the step the agreement leads to is checked without a watch in the closing test below.
  std::vector<int> seen;
  for (int step : steps) {
    if (step != StepInitialisation && step != StepEraseFlash && step != StepTestSW && step != StepMobileFound) {
      seen.push_back(step);
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{StepLanguage, StepConnect, StepLookingForMobile, StepTransferSW, StepReady}));

  phone->Stop();
  EXPECT_TRUE(testsupport::FlashHoldsImageOf(*phone, UPDATETOOL_R05_CONTAINER_JSON));
}

// The initialisation step is where R05 refuses to close; the language screen before it is not.
TEST_F(R05Window, ClosingIsRefusedWhileItInitialisesAfterTheAgreement) {
  ShowAt(StepLanguage, ViewOptions{UPDATETOOL_R05_PROGRAM, false});
  AgreeWhenAsked();
  Click(view(), kSingleButton);
  ASSERT_EQ(UpdateStep.load(), StepInitialisation);
  Shot("r05_screen_Initialisation");
  bool refused = false;
  WhenDialogOpens([&](QDialog* dialog) {
    refused = qobject_cast<CCloseDlg*>(dialog) != nullptr;
    dialog->accept();
  });
  frame_->close();
  UI_ASSERT_EVENTUALLY(refused, 5000);
  EXPECT_TRUE(frame_->isVisible());
}

// The R05 screens not reached by the update above, for review, and the
// failure notifications: code 1 with a reason ends in the result screen.
TEST_F(R05Window, FailedInitialisationShowsTheResultScreen) {
  ShowAt(StepInitialisation, ViewOptions{UPDATETOOL_R05_PROGRAM, false});
  setErrorLine1("Error on Init Library");
  view()->onHostNotify(1, 1);
  EXPECT_EQ(UpdateStep.load(), StepReady);
  ExpectR05Look(Shot("r05_screen_Ready_InitialisationFailed"), true);
  for (int step : {StepNoMobileFound, StepManualStart, StepManualPreCheck, StepManualOnOff}) {
    setErrorLine1({});
    SetStep(step);
    Shot(std::string("r05_screen_") + updateStepName(step));
  }
}

}  // namespace
