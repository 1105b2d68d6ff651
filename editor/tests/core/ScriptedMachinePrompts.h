// Answers to the machine graph window's questions from a script, and a
// record of what it asked and opened. Questions without a scripted answer
// are cancelled (No, the right channel).
#pragma once

#include "core/machines/MachineViewPrompts.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

// Each question adds a line to asked, then takes the next scripted answer from its queue. When
// that queue is empty, the question is cancelled: no choice or name, false for removal, and the
// right channel. The show and open calls only record the machine, title, topic or path they were
// given. OpenPage also reports pageOpens as its result.
class CScriptedMachinePrompts final : public IMachineViewPrompts {
public:
    std::optional<NewMachineChoice> ChooseNewMachine() override
    {
        asked.push_back("new machine");
        return Next(newMachines, std::optional<NewMachineChoice>{});
    }
    std::optional<std::string> AskName(const std::string& title, const std::string& current) override
    {
        asked.push_back(title + ": " + current);
        return Next(names, std::optional<std::string>{});
    }
    bool AskRemoveMachine() override
    {
        asked.push_back("remove");
        return Next(removeAnswers, false);
    }
    StereoChannel AskStereoChannel() override
    {
        asked.push_back("channel");
        return Next(channels, StereoChannel::Right);
    }
    void ShowParameters(CHostMachine& machine) override { parametersShown.push_back(&machine); }
    void ShowAttributes(CHostMachine& machine) override { attributesShown.push_back(&machine); }
    void OpenSignalAnalysis(const std::string& title, CHostMachine& machine) override
    {
        analyses.emplace_back(title, &machine);
    }
    void OpenHelpTopic(const std::string& topic) override { topics.push_back(topic); }
    bool OpenPage(const std::string& path) override
    {
        pages.push_back(path);
        return pageOpens;
    }
    void Tell(const std::string& text) override { told.push_back(text); }
    void SetBusy(bool busy) override { busyCalls.push_back(busy); }

    // The queues are read front first, one entry per question. Since an entry can itself be an
    // empty optional, a script can cancel one question and still answer later ones.
    std::deque<std::optional<NewMachineChoice>> newMachines;
    std::deque<std::optional<std::string>> names;
    std::deque<bool> removeAnswers;
    std::deque<StereoChannel> channels;
    // OpenPage returns this to the window; a test sets it to false to make the page fail to open.
    bool pageOpens = true;

    // The order of the questions. AskName records its title and current name joined by ": ", and
    // the others record a fixed word.
    std::vector<std::string> asked;
    // These hold addresses only, so they tell which machine was shown while the machines still
    // live.
    std::vector<const CHostMachine*> parametersShown;
    std::vector<const CHostMachine*> attributesShown;
    std::vector<std::pair<std::string, const CHostMachine*>> analyses;
    std::vector<std::string> topics;
    std::vector<std::string> pages;
    std::vector<std::string> told;
    std::vector<bool> busyCalls;

private:
    // Moves the front answer out before popping it, so the queue shrinks by one on each answered
    // question.
    template <typename T>
    static T Next(std::deque<T>& answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};
