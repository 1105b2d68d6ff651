/*
 * Builds the machine window's two message boxes ready but not run; callers run them and, for the
 * channel question, read the answer through StereoChannelAnswer. The choice of channel is read
 * from the clicked button's role, not its text.
 */
#include "ui/machines/MachineQuestions.h"

#include "ui/dialogs/WholeCaption.h"

#include <QMessageBox>
#include <QPushButton>

QMessageBox* NewRemoveMachineQuestion(QWidget* parent)
{
    auto* question = new QMessageBox(QMessageBox::Warning, "Remove machine?", "No undo!",
                                     QMessageBox::Yes | QMessageBox::No, parent);
    // Enter and Escape both answer No, so a stray key never removes a machine.
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    // The caption holds the question.
    FitCaption(*question);
    return question;
}

QMessageBox* NewStereoChannelQuestion(QWidget* parent)
{
    auto* question = new QMessageBox(QMessageBox::NoIcon, "Zade",
                                     "Connecting stereo output to mono input. Which channel do you want to use?",
                                     QMessageBox::NoButton, parent);
    // Left is given AcceptRole and Right RejectRole; StereoChannelAnswer reads only the role.
    QPushButton* left = question->addButton("&Left", QMessageBox::AcceptRole);
    QPushButton* right = question->addButton("&Right", QMessageBox::RejectRole);
    question->setDefaultButton(left);
    question->setEscapeButton(right);
    return question;
}

StereoChannel StereoChannelAnswer(QMessageBox& question)
{
    QAbstractButton* clicked = question.clickedButton();
    // With no clicked button the answer is the right channel.
    return clicked && question.buttonRole(clicked) == QMessageBox::AcceptRole ? StereoChannel::Left
                                                                               : StereoChannel::Right;
}
