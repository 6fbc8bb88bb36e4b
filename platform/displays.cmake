# SPDX-License-Identifier: GPL-2.0-or-later
# The displays VASK_DISPLAY chooses from besides the headless one: a line each. The line names the
# folder platform/<name>/, whose CMakeLists.txt makes the library vask_<name> holding
#     std::unique_ptr<platform::Display> platform::Make<Name>Display(std::string& error)
# (null, with a message in error, when the display cannot be made). The factory's table is generated
# from these lines.
vask_display(terminal)
vask_display(window)
vask_display(recording)
