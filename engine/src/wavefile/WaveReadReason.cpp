/*
 * Turns a read status into the sentence shown under a failed-load message, and joins the two.
 */
#include "wavefile/WaveReadReason.h"

std::string_view WaveReadReason(WaveReadStatus status)
{
    switch (status) {
    case WaveReadStatus::Ok:
        return {};
    case WaveReadStatus::CantOpen:
        return "The file cannot be opened";
    case WaveReadStatus::Damaged:
        return "The file is damaged or is not a wave file";
    case WaveReadStatus::NotPcm16Mono:
        return "Only 16bit mono waves are supported";
    case WaveReadStatus::TooLarge:
        return "The wave is too long";
    case WaveReadStatus::NotAWaveFile:
        return "Only .wav and .xi files can be read";
    case WaveReadStatus::NoMemory:
        return "Out of memory";
    }
    // Reached only for a value outside the listed statuses, which also gets no reason.
    return {};
}

std::string WithWaveReadReason(std::string_view text, WaveReadStatus status)
{
    std::string message(text);
    const std::string_view reason = WaveReadReason(status);
    // Ok gives an empty reason, so the message is the text alone, with no trailing newline.
    if (!reason.empty())
        message.append("\n").append(reason);
    return message;
}
