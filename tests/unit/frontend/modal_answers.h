// Answers the modal boxes a dialog opens while a test drives it: every
// message box is noted ("title / text") and closed with its first button,
// every text input box gets the next prepared answer (none: cancelled).
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <optional>

class ModalAnswers {
public:
    ModalAnswers()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start(10);
    }
    // Boxes seen since the last call.
    QStringList take()
    {
        QStringList seen = boxes;
        boxes.clear();
        return seen;
    }
    std::optional<QString> nextInput;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->windowTitle() + " / " + box->text();
            box->buttons().first()->click();
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            if (nextInput) {
                input->setTextValue(*nextInput);
                input->accept();
            } else {
                input->reject();
            }
            nextInput.reset();
        }
    }
    QTimer timer;
    QStringList boxes;
};
