// Command numbers of the menus, keys and toolbar; settings and help use
// some of them as names.
#pragma once

namespace cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int RecentFirst = 57616;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;
inline constexpr int ViewPatterns = 32771;
inline constexpr int ViewMachines = 32772;
inline constexpr int ViewSequence = 32800;
inline constexpr int ViewWaveTable = 32796;
inline constexpr int ViewInfo = 32827;
inline constexpr int Play = 32789;
inline constexpr int Pause = 32790;
inline constexpr int FreeAudioDevice = 32822;
inline constexpr int ViewPreferences = 32787;
inline constexpr int HelpContents = 32820;
// F1: the active view's help page, else the contents.
inline constexpr int ContextHelp = 57670;
// The pattern editor's New and Remove pattern; the sequence editor's New
// and Delete track.
inline constexpr int NewPattern = 32794;
inline constexpr int RemovePattern = 32804;
// Alt+S: open the sequence window's Step box.
inline constexpr int DropStepBox = 32801;
// The pattern editor's other pattern and track commands.
inline constexpr int PatternProperties = 32802;
inline constexpr int CreatePatternCopy = 32806;
inline constexpr int AddTrack = 32792;
inline constexpr int DeleteLastTrack = 32793;
inline constexpr int SoloMachine = 32816;
// Alt+M, Alt+P, Alt+W, Alt+B: open the pattern window's lists.
inline constexpr int DropMachineBox = 32785;
inline constexpr int DropPatternBox = 32797;
inline constexpr int DropWaveBox = 32795;
inline constexpr int DropOctaveBox = 32791;
inline constexpr int TipOfTheDay = 116;
inline constexpr int ViewMaster = 113;
inline constexpr int ViewTime = 127;
inline constexpr int EditUndo = 57643;
inline constexpr int ViewCpuMonitor = 108;
inline constexpr int ViewRecorder = 32826;
// F6 / Shift+F6: the next or previous pane of the active song window.
inline constexpr int NextPane = 57680;
inline constexpr int PreviousPane = 57681;
}  // namespace cmd
