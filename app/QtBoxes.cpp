// The desktop's boxes (form/DesktopBoxes.h) as modal Qt dialogs over the active window.

#include "form/DesktopBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/FileIconsByName.h"
#include "app/kalvex.h"
#include "platform/NumberText.h"

namespace {

// The program's texts are bytes of the system's code page, as are the file names it opens.
QString ToQt(const std::string& text) {
  return QString::fromLocal8Bit(text);
}
std::string FromQt(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

QString Title() {
  return QString::fromLatin1(Application::Title);
}

// Boxes open over the window the user is looking at. While the user works in another program
// none of ours is active, which is just when a background run ends with its report: the box
// still belongs over the main window. Before that window is shown, a box stands on its own.
QWidget* BoxParent() {
  if (QWidget* active = QApplication::activeWindow()) {
    return active;
  }
  if (Form1 != nullptr && Form1->isVisible()) {
    return Form1;
  }
  return nullptr;
}

constexpr int kInputBoxMaxLength = 255;

QMessageBox::StandardButton QtButton(TMsgDlgBtn button) {
  switch (button) {
    case mbYes:
      return QMessageBox::Yes;
    case mbNo:
      return QMessageBox::No;
    case mbOK:
      return QMessageBox::Ok;
    case mbCancel:
      return QMessageBox::Cancel;
    case mbAbort:
      return QMessageBox::Abort;
    case mbRetry:
      return QMessageBox::Retry;
    case mbIgnore:
      return QMessageBox::Ignore;
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon QtIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

QString Caption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QStringLiteral("Warning");
    case mtError:
      return QStringLiteral("Error");
    case mtInformation:
      return QStringLiteral("Information");
    case mtConfirmation:
      return QStringLiteral("Confirm");
    case mtCustom:
      break;
  }
  return Title();
}

// The text is shown as given, never read as markup. Lines longer than about half the screen
// are wrapped by the box, as message boxes always did.
void ShowTextAsGiven(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
}

void ShowOkBox(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, Title(), ToQt(text), QMessageBox::Ok, BoxParent());
  ShowTextAsGiven(box);
  box.exec();
}

}  // namespace

TModalResult DesktopBoxes::MessageDlg(const std::string& text, TMsgDlgType type,
                                      const TMsgDlgButtons& buttons, int /*helpContext*/) {
  QMessageBox box(QtIcon(type), Caption(type), ToQt(text), QMessageBox::NoButton, BoxParent());
  ShowTextAsGiven(box);
  for (TMsgDlgBtn button : buttons) {
    box.addButton(QtButton(button));
  }
  box.setDefaultButton(QtButton(DefaultButton(buttons)));
  box.setEscapeButton(QtButton(EscapeButton(buttons)));
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (TMsgDlgBtn button : buttons) {
    if (QtButton(button) == pressed) {
      return ResultOf(button);
    }
  }
  return ResultOf(EscapeButton(buttons));
}

void DesktopBoxes::ShowMessage(const std::string& text) {
  ShowOkBox(QMessageBox::NoIcon, text);
}

std::string DesktopBoxes::InputBox(const std::string& caption, const std::string& prompt,
                                   const std::string& defaultText) {
  QDialog dialog(BoxParent());
  dialog.setWindowTitle(ToQt(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(ToQt(prompt), &dialog);
  label->setTextFormat(Qt::PlainText);
  auto* field = new QLineEdit(&dialog);
  field->setMaxLength(kInputBoxMaxLength);
  field->setText(ToQt(defaultText));
  field->selectAll();
  label->setBuddy(field);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addWidget(buttons);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  field->setFocus();
  if (dialog.exec() == QDialog::Accepted) {
    return FromQt(field->text());
  }
  return defaultText;
}

std::optional<std::string> DesktopBoxes::ChooseSaveFile(const std::string& initialName) {
  // The chooser never reads the files it lists (see FileIconsByName). It opens on the folder
  // alone, so that no file is looked at before its icons are in place, and only then selects the
  // file, as the standard save chooser does with a folder given with a file name. It is always
  // Qt's own dialog: a desktop's native one is out of reach of the icon provider, and GTK's, as
  // Qt's GTK theme shows it, draws a preview of the file a click selects by reading it on the
  // window's thread, which /proc/kmsg, or a file on a mount that stopped answering, never ends.
  FileIconsByName icons;
  const QFileInfo initial(ToQt(initialName));
  const bool fileGiven = !initialName.empty() && !initial.isDir();
  QFileDialog dialog(BoxParent(), QString(),
                     fileGiven ? initial.absolutePath() : ToQt(initialName));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (fileGiven) {
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  const QString name = dialog.selectedFiles().value(0);
  if (name.isEmpty()) {
    return std::nullopt;
  }
  return FromQt(name);
}

void DesktopBoxes::ShowError(const std::string& message) {
  ShowOkBox(QMessageBox::Critical, platform::ErrorReportText(message));
}
