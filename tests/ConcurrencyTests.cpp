// Everything that touches the processor at once, as in a running host: the audio thread
// processing, the message thread changing programs, saving and restoring state, switching A/B and
// undoing while the panel's timer reads the meters, a third thread automating parameters and a
// fourth saving the state as a host's own thread may. Built with
// ThreadSanitizer (scripts/test.sh --tsan) it shows any data race between them; in the other
// builds it checks that nothing breaks under the load.

#include "TestHelpers.h"
#include "editor/PluginEditor.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace testing_support;

TEST (Concurrency, AudioAutomationProgramsStateAndPanelAllAtOnce)
{
    auto processor = preparedProcessor (48000.0, 2, 2, 256);
    auto panel = std::make_unique<VornelEditor> (*processor);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, automated { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);
            processor->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (block.getSample (c, i)))
                        finite = false;
            ++blocks;
        }
    });

    // A host's automation: one parameter after another, each in a gesture, as lanes play back.
    std::thread automation ([&] {
        juce::Random random (2);
        const auto& parameters = processor->getParameters();
        while (running.load())
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            ++automated;
            std::this_thread::yield();
        }
    });

    // A host that saves the session on a thread of its own.
    std::atomic<int> saves { 0 };
    std::thread host ([&] {
        while (running.load())
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            ++saves;
            std::this_thread::yield();
        }
    });

    juce::Random random (3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    int restores = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        processor->setCurrentProgram (random.nextInt (VornelProcessor::numPrograms));
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        ++restores;

        // The musician comparing and stepping back on the panel.
        processor->switchSlot();
        processor->undo();
        processor->redo();

        // The panel's timer (33 ms) and the attachments' updates run here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    running = false;
    audio.join();
    automation.join();
    host.join();
    panel.reset();

    // The counts only show that the threads overlapped; the races are ThreadSanitizer's to find.
    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (automated.load(), 10);
    EXPECT_GT (restores, 10);
    EXPECT_GT (saves.load(), 10);
}
