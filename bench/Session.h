#pragma once

#include <map>
#include <string>

/** Prints the session figures from the times the run kept, microseconds per benchmark. */
void printSessionFigures (const std::map<std::string, double>& microseconds);
