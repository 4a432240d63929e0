#pragma once
// Leaving one program for the next: the choice of the next program by exit
// code, the path of its executable, the start with the link record, calling a
// program while this one keeps running, and the orderly stop that hands the
// last message to the suite's stop program HALTOMAT.
#include <QString>

#include "sub/globals.h"

namespace brq {

// "S": the program to start lies in SystemDrive\WINVENK\STARTAS\; anything
// else ("P"): in ProgramDrive\ProgramRoot\TargetSystem\.
extern QString StartMode;
extern QString StartPath;           // folder of the executable being started
extern qint16 StartResult;          // result of the starts of StartNextProgram and the help button
extern QString SavedReturnProgram;  // 8; ReturnProgram kept by CallProgram

// ChainFlag "J", then StartNextProgram.
[[noreturn]] void ReturnToMenu();
// ChainFlag "N": ends the program. Otherwise the next program by ExitCode
// ("H" system + MENYN, "T" + TOOLS, "U" + 00000, else TargetProgram; GRINDVAK,
// BELMUNDA and HUVMENYN as named) is started with the link record and the
// program ends; a failed start ends in StopProgram.
[[noreturn]] void StartNextProgram();
// Writes the link record and starts TargetProgram from the folder StartMode
// names. Result 0 started, 1 not (reported; the link file just written is
// removed again).
void StartLinkedProgram(qint16& result);
// Starts TargetProgram of the same system while this program keeps running;
// the called program gets a blank ReturnProgram.
void CallProgram(qint16& result);
// RunProgramFile with path + TargetProgram + ".EXE", no arguments.
void RunProgramByName(const QString& path, qint16& result);
// Result 1 first stops the program in order; then it ends.
[[noreturn]] void EndProgram(qint16 result);
// The orderly stop after a fatal failure: channels closed, the window's
// caption and last message handed to HALTOMAT through the clipboard,
// HALTOMAT started, then back to the menu (ChainFlag "J") or the end. A
// second entry while stopping ends the program at once.
[[noreturn]] void StopProgram();

}  // namespace brq
