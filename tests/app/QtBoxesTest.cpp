// The real boxes, opened offscreen and answered from inside their own event loops. The save
// chooser's tests run once more on a virtual X display under Qt's GTK theme (see CMakeLists.txt).

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/kalvex.h"
#include "form/DesktopBoxes.h"
#include "tests/app/ModalBoxDriver.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::WhenModalBoxOpens;

// What a message box showed, read while it was open.
struct SeenMessageBox {
  QString caption;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Reads the box that opens next, then closes it with `close`.
void ReadThenClose(SeenMessageBox& seen, std::function<void(QMessageBox&)> close) {
  WhenModalBoxOpens([&seen, close = std::move(close)](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    ASSERT_NE(box, nullptr);
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.defaultButton = box->standardButton(box->defaultButton());
    close(*box);
  });
}

void PressKey(QMessageBox& box, Qt::Key key) {
  QTest::keyClick(&box, key);
}

constexpr const char* kQuestion = "Has this computer a Pentium (or compartible) processor ? \n";

TEST(QtBoxesTest, QuestionBoxAnswersYesForEnterAndNoForEscapeOrItsFrame) {
  struct Row {
    const char* how;
    std::function<void(QMessageBox&)> close;
    TModalResult expected;
  };
  const Row rows[] = {
      {"Enter", [](QMessageBox& box) { PressKey(box, Qt::Key_Return); }, mrYes},
      {"Escape", [](QMessageBox& box) { PressKey(box, Qt::Key_Escape); }, mrNo},
      {"the frame's close button", [](QMessageBox& box) { box.close(); }, mrNo},
      {"a click on No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, mrNo},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    SeenMessageBox seen;
    ReadThenClose(seen, row.close);

    EXPECT_EQ(DesktopBoxes().MessageDlg(kQuestion, mtConfirmation, {mbYes, mbNo}, 0), row.expected);

    EXPECT_EQ(seen.caption, "Confirm");
    EXPECT_EQ(seen.text.toStdString(), kQuestion);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
  }
}

TEST(QtBoxesTest, PlainMessageHasTheTitleTheExactTextAndOnlyOk) {
  const std::string text = " Press Start first <b>not bold</b> \n";
  SeenMessageBox seen;
  ReadThenClose(seen, [](QMessageBox& box) { PressKey(box, Qt::Key_Escape); });

  DesktopBoxes().ShowMessage(text);

  EXPECT_EQ(seen.caption, "Test the frequency of the CPU");
  EXPECT_EQ(seen.text.toStdString(), text);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(QtBoxesTest, ErrorReportHasTheStopIconTheTitleAndAFullStop) {
  SeenMessageBox seen;
  ReadThenClose(seen, [](QMessageBox& box) { PressKey(box, Qt::Key_Return); });

  DesktopBoxes().ShowError("'x' is not a valid floating point value");

  EXPECT_EQ(seen.caption, "Test the frequency of the CPU");
  EXPECT_EQ(seen.text, "'x' is not a valid floating point value.");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

// While the user works in another program no window of ours is active; a box then opens over
// the main window once that is shown, and on its own before.
TEST(QtBoxesTest, WithNoWindowActiveABoxOpensOverTheShownMainWindow) {
  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes scripted;  // answers the start-up question
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "main window shown" : "main window not shown yet");
    TForm1 form{machine};
    form.setVisible(shown);
    QWindow elsewhere;  // a window that no widget of ours owns
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QWidget* parent = &form;
    WhenModalBoxOpens([&parent](QWidget* box) {
      parent = box->parentWidget();
      QTest::keyClick(box, Qt::Key_Escape);
    });

    DesktopBoxes().ShowMessage(" Test lasted ");

    EXPECT_EQ(parent, shown ? &form : nullptr);
  }
}

// What an input box showed, read while it was open.
struct SeenInputBox {
  QString caption;
  QString prompt;
  QString field;
  QString selected;
  int maxLength = 0;
  QDialogButtonBox::StandardButtons buttons;
  bool okIsDefault = false;
};

TEST(QtBoxesTest, InputBoxReturnsTheEditedTextForOkAndTheDefaultOtherwise) {
  struct Row {
    const char* how;
    std::function<void(QLineEdit&, QDialogButtonBox&)> act;
    std::string expected;
  };
  const Row rows[] = {
      {"typing then Enter",
       [](QLineEdit& field, QDialogButtonBox&) {
         QTest::keyClicks(&field, "12.5");
         QTest::keyClick(&field, Qt::Key_Return);
       },
       "12.5"},
      {"typing then a click on OK",
       [](QLineEdit& field, QDialogButtonBox& buttons) {
         QTest::keyClicks(&field, "x");
         buttons.button(QDialogButtonBox::Ok)->click();
       },
       "x"},
      {"typing then Escape",
       [](QLineEdit& field, QDialogButtonBox&) {
         QTest::keyClicks(&field, "12.5");
         QTest::keyClick(&field, Qt::Key_Escape);
       },
       "default text"},
      {"typing then a click on Cancel",
       [](QLineEdit& field, QDialogButtonBox& buttons) {
         QTest::keyClicks(&field, "12.5");
         buttons.button(QDialogButtonBox::Cancel)->click();
       },
       "default text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    SeenInputBox seen;
    WhenModalBoxOpens([&seen, &row](QWidget* box) {
      auto* field = box->findChild<QLineEdit*>();
      auto* prompt = box->findChild<QLabel*>();
      auto* buttons = box->findChild<QDialogButtonBox*>();
      ASSERT_TRUE(field != nullptr && prompt != nullptr && buttons != nullptr);
      seen.caption = box->windowTitle();
      seen.prompt = prompt->text();
      seen.field = field->text();
      seen.selected = field->selectedText();
      seen.maxLength = field->maxLength();
      seen.buttons = buttons->standardButtons();
      seen.okIsDefault = buttons->button(QDialogButtonBox::Ok)->isDefault();
      row.act(*field, *buttons);
    });

    EXPECT_EQ(DesktopBoxes().InputBox("  Frequency of the CPU", " mean ", "default text"),
              row.expected);

    EXPECT_EQ(seen.caption, "  Frequency of the CPU");
    EXPECT_EQ(seen.prompt, " mean ");
    EXPECT_EQ(seen.field, "default text");
    EXPECT_EQ(seen.selected, "default text");
    EXPECT_EQ(seen.maxLength, 255);
    EXPECT_EQ(seen.buttons, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(seen.okIsDefault);
  }
}

// The run of the chooser's tests under QT_QPA_PLATFORMTHEME=gtk3 is only worth its name with
// Qt's GTK theme loaded: Qt falls back to its plain theme without a word when it is missing.
bool ThemeAskedForIsLoaded() {
  if (qgetenv("QT_QPA_PLATFORMTHEME") != "gtk3") {
    return true;
  }
  void* gtk = dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (gtk == nullptr) {
    return false;
  }
  dlclose(gtk);
  return true;
}

TEST(QtBoxesTest, SaveChooserOffersTheGivenNameAndReturnsTheChosenOneOrNothingOnCancel) {
  ASSERT_TRUE(ThemeAskedForIsLoaded());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("results.txt"));
  const QString offered = folder.filePath(QStringLiteral("earlier.txt"));

  WhenModalBoxOpens([&path](QWidget* box) {
    auto* dialog = qobject_cast<QFileDialog*>(box);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Typed as a user types it, once the box is active and its name field has the focus:
    // selectFile leaves a focused name field as it is, and when the focus comes is up to the
    // window system.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, path);
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(DesktopBoxes().ChooseSaveFile(""), path.toStdString());

  // Enter alone takes the name offered.
  WhenModalBoxOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
  EXPECT_EQ(DesktopBoxes().ChooseSaveFile(offered.toStdString()), offered.toStdString());

  WhenModalBoxOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(DesktopBoxes().ChooseSaveFile(offered.toStdString()), std::nullopt);
}

// Counts whoever opens the FIFO to read, from a thread of its own, and lets each go at once: a
// chooser that reads the FIFO then fails the test instead of hanging it.
class FifoReaderWatch {
 public:
  explicit FifoReaderWatch(const QString& fifo) : path_(QFile::encodeName(fifo)) {}
  ~FifoReaderWatch() {
    stop_ = true;
    thread_.join();
  }
  FifoReaderWatch(const FifoReaderWatch&) = delete;
  FifoReaderWatch& operator=(const FifoReaderWatch&) = delete;

  bool SawAReader() const { return sawReader_; }

 private:
  void Watch() {
    constexpr auto kPoll = std::chrono::milliseconds(10);
    while (!stop_) {
      // Opening a FIFO to write without waiting fails unless it is open to read; a reader
      // waiting in its open or read goes on once this writer comes and goes.
      const int writer = open(path_.constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        sawReader_ = true;
        close(writer);
      }
      std::this_thread::sleep_for(kPoll);
    }
  }

  const QByteArray path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sawReader_{false};
  std::thread thread_{[this] { Watch(); }};
};

// A regular file that holds up whoever opens it, as /proc/kmsg or a file on a mount that stopped
// answering does, and tells that someone did: while a write lease is on the file, the kernel
// makes every other open of it wait for the lease to be given up. A thread of its own gives the
// lease up as soon as an open waits, so a chooser that opens the file fails the test instead of
// hanging it; should that thread fail, the kernel ends the wait after its lease break time.
class HeldFileWatch {
 public:
  explicit HeldFileWatch(const QString& file)
      : fd_(open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0 &&
            // Taking the lease makes this process the one the kernel signals when an open waits;
            // no owner, no signal (its default action would end the process).
            fcntl(fd_, F_SETOWN, 0) == 0;
    thread_ = std::thread([this] { Watch(); });
  }
  ~HeldFileWatch() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  HeldFileWatch(const HeldFileWatch&) = delete;
  HeldFileWatch& operator=(const HeldFileWatch&) = delete;

  // False when the file system or the kernel refuses leases: the watch then sees nothing.
  bool Holds() const { return held_; }
  bool SawAnOpener() const { return sawOpener_; }

 private:
  void Watch() {
    constexpr auto kPoll = std::chrono::milliseconds(10);
    while (held_ && !stop_) {
      // While an open waits, the lease reads as what it is to become.
      if (fcntl(fd_, F_GETLEASE) != F_WRLCK) {
        sawOpener_ = true;
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        return;
      }
      std::this_thread::sleep_for(kPoll);
    }
  }

  const int fd_;
  bool held_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sawOpener_{false};
  std::thread thread_;
};

// The chooser lists a folder without reading any file in it: a file whose read never returns
// (a FIFO without a writer, or /proc/kmsg) would freeze the window for good. A file named without
// a kind but starting as a PDF document shows whether the chooser looked inside: by its name
// alone it is of no known kind.
TEST(QtBoxesTest, SaveChooserListsAFolderWithoutReadingItsFiles) {
  ASSERT_TRUE(ThemeAskedForIsLoaded());
  constexpr int kGenerousWaitMs = 60000;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString pipe = folder.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString report = folder.filePath(QStringLiteral("report"));
  {
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
  }
  const QMimeDatabase kinds;
  // The fixture shows it: read, the file is a PDF document; by its name, it is not.
  const QMimeType byContents = kinds.mimeTypeForFile(report, QMimeDatabase::MatchContent);
  ASSERT_EQ(byContents.name(), "application/pdf");
  const QMimeType byName = kinds.mimeTypeForFile(report, QMimeDatabase::MatchExtension);
  ASSERT_NE(byName.comment(), byContents.comment());
  const FifoReaderWatch watch(pipe);

  QString reportKind;
  WhenModalBoxOpens([&](QWidget* box) {
    auto* model = box->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The kind comes with the rest of the listing, the FIFO's entry included.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->type(model->index(report)).isEmpty(); },
                                kGenerousWaitMs));
    reportKind = model->type(model->index(report));
    QTest::keyClick(box, Qt::Key_Escape);
  });

  EXPECT_EQ(
      DesktopBoxes().ChooseSaveFile(folder.filePath(QStringLiteral("results.txt")).toStdString()),
      std::nullopt);

  EXPECT_EQ(reportKind.toStdString(), byName.comment().toStdString());
  EXPECT_FALSE(watch.SawAReader());
}

// A click on a file whose open never returns, such as /proc/kmsg for root, selects it without
// opening it, whatever the desktop's theme: GTK's chooser, which Qt's GTK theme shows unless told
// otherwise, opens the file a click selects to draw its preview, on the window's thread.
TEST(QtBoxesTest, SaveChooserSelectsAFileWhoseOpenWaitsWithoutOpeningIt) {
  ASSERT_TRUE(ThemeAskedForIsLoaded());
  constexpr int kGenerousWaitMs = 60000;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString name = QStringLiteral("kmsg");
  const QString held = folder.filePath(name);
  {
    // Not empty, and of no kind its name tells: a chooser that looks inside files to tell their
    // kind opens it too (GTK's does, while it lists the folder).
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<6>[    0.000000] Linux version\n");
  }
  const HeldFileWatch watch(held);
  ASSERT_TRUE(watch.Holds());

  QString nameShown;
  WhenModalBoxOpens([&](QWidget* box) {
    // Qt's own dialog, with its list of files in sight.
    auto* model = box->findChild<QFileSystemModel*>();
    auto* field = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(model != nullptr && field != nullptr);
    // The list or the detailed view, whichever the dialog shows.
    QAbstractItemView* files = nullptr;
    for (const char* view : {"listView", "treeView"}) {
      auto* candidate = box->findChild<QAbstractItemView*>(QString::fromLatin1(view));
      if (candidate != nullptr && candidate->isVisible()) {
        files = candidate;
      }
    }
    ASSERT_NE(files, nullptr);
    QModelIndex row;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          row = model->index(held);
          return row.isValid() && files->visualRect(row).isValid();
        },
        kGenerousWaitMs));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(row).center());
    // The window still answers: the selection reaches the name field, and Escape the dialog.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == name; }, kGenerousWaitMs));
    nameShown = field->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });

  EXPECT_EQ(
      DesktopBoxes().ChooseSaveFile(folder.filePath(QStringLiteral("results.txt")).toStdString()),
      std::nullopt);

  EXPECT_EQ(nameShown, name);
  EXPECT_FALSE(watch.SawAnOpener());
}

}  // namespace
