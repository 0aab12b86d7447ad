/*
 * Hands the command line to run_app and returns its exit code.
 */
#include "main/run_app.hpp"

int main(int argc, char** argv) { return quillmar::main_app::run_app(argc, argv); }
