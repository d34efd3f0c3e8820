// The missions a data archive holds, for the usage lines of the headless tools: every unit table
// member "PDB<type><two-digit number>" is one mission, numbered as both tools take them.
#pragma once

#include <string>

// "the archive holds type 0 missions 1-6 and type 2 missions 1-2", or why it cannot say
// ("there is no archive at PATH to list its missions").
std::string DescribeArchiveMissions(const std::string& archivePath);
