#include "dialogs/Guage1.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nv7 {

TGuage1Dlg::TGuage1Dlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint) {
    setObjectName(QStringLiteral("Guage1Dlg"));
    setWindowTitle(tr("変換実行中"));

    Panel1 = new QFrame(this);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFixedSize(300, 24);
    Button1 = new QPushButton(QStringLiteral("&Cancel"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TGuage1Dlg::Button1Click);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(2);
    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    auto* bar = new QHBoxLayout(Panel2);
    bar->addWidget(ProgressBar1);

    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(Label1, 0, Qt::AlignHCenter);
    panel->addWidget(Panel2);
    panel->addWidget(Button1, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    Running = 1;
    show();
}

void TGuage1Dlg::showEvent(QShowEvent* event) {
    Running = 1;
    QDialog::showEvent(event);
}

GuageSearchProgress::GuageSearchProgress(QWidget* parent, StatusText statusText)
    : parent_(parent), statusText_(std::move(statusText)) {}

GuageSearchProgress::~GuageSearchProgress() {
    close();
}

void GuageSearchProgress::open(const QString& header) {
    close();
    window_ = new TGuage1Dlg(parent_);
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window_->Button1->hide();
    window_->Panel2->hide();
    window_->ProgressBar1->hide();
    window_->setWindowTitle(TGuage1Dlg::tr("しばらくお待ちください"));
    window_->adjustSize();
    window_->show();  // a changed window flag hides the window again
    setText(header);
    window_->raise();
    window_->activateWindow();
}

void GuageSearchProgress::setText(const QString& text) {
    if (window_)
        window_->Label1->setText(text);
    if (statusText_)
        statusText_(text);
}

void GuageSearchProgress::close() {
    if (!window_)
        return;
    window_->close();
    delete window_.data();
}

}  // namespace nv7
