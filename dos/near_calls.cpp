// Rewrites the compiler's real-mode assembly of the DOS viewer so that its
// calls and returns are 16-bit ones: 3-byte calls and 1-byte returns
// instead of the 6-byte calls and 2-byte returns with 32-bit return
// addresses that g++ -m16 gives every routine.
//
// The compiler works out where a routine's stack arguments lie assuming a
// 4-byte return address. A routine that reads arguments from the stack
// therefore keeps the 32-bit call and return; every other routine gets the
// 16-bit ones. A routine reads stack arguments when it addresses the stack
// at or above its return address, found by following the stack depth
// through its pushes, pops and adjustments. Whatever the tool cannot follow,
// or a mix of the two kinds it cannot keep apart (a jump from one kind of
// routine into the other, the address of a 32-bit routine taken), stops the
// build with a message.
//
//   near_calls IN.s OUT.s
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Function {
    std::string name;
    size_t first = 0;  // line of the label
    size_t last = 0;   // line of the .size directive
    bool reads_arguments = false;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "near_calls: %s\n", message.c_str());
    std::exit(1);
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The mnemonic and the operand text of an instruction line.
void split(const std::string& line, std::string& mnemonic, std::string& operands) {
    std::string t = trim(line);
    size_t gap = t.find_first_of(" \t");
    mnemonic = t.substr(0, gap);
    operands = gap == std::string::npos ? "" : trim(t.substr(gap));
}

bool is_label(const std::string& t) {
    return !t.empty() && t.back() == ':' && t.find_first_of(" \t") == std::string::npos;
}

// The number in "$N, %esp".
long esp_immediate(const std::string& operands) {
    if (operands.size() < 7 || operands[0] != '$' ||
        operands.compare(operands.size() - 6, 6, ", %esp") != 0) {
        return -1;
    }
    return std::strtol(operands.c_str() + 1, nullptr, 0);
}

// Every N in "N(%esp" of the operands; no number counts as 0.
std::vector<long> esp_offsets(const std::string& operands) {
    std::vector<long> offsets;
    for (size_t at = operands.find("(%esp"); at != std::string::npos;
         at = operands.find("(%esp", at + 1)) {
        size_t start = at;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(operands[start - 1])) ||
                             operands[start - 1] == '-')) {
            --start;
        }
        std::string number = operands.substr(start, at - start);
        offsets.push_back(number.empty() ? 0 : std::strtol(number.c_str(), nullptr, 0));
    }
    return offsets;
}

bool is_jump(const std::string& mnemonic) {
    return mnemonic.size() > 1 && mnemonic[0] == 'j';
}

// One pass over a routine following the stack depth (bytes pushed below
// the return address) from its start, with the depths at labels known so
// until then; the depth at a label is learned from the code that falls into it or
// from a jump to it. On the last pass, an instruction whose depth is not
// known stops the build; before that it is passed over and the pass says
// so (its block may lie before the jump that reaches it).
enum class Pass { reads_arguments, reads_none, passed_over_some };

Pass follow_stack(const std::vector<std::string>& lines, const Function& f,
                  std::map<std::string, long>& depth_at_label, bool last_pass) {
    long depth = 0;
    bool known = true;
    bool passed_over = false;
    for (size_t i = f.first + 1; i < f.last; ++i) {
        std::string t = trim(lines[i]);
        if (t.empty() || t[0] == '#' || (t[0] == '.' && !is_label(t))) continue;
        if (is_label(t)) {
            std::string label = t.substr(0, t.size() - 1);
            auto seen = depth_at_label.find(label);
            if (seen != depth_at_label.end()) {
                if (known && seen->second != depth) fail(f.name + ": two stack depths at " + label);
                depth = seen->second;
                known = true;
            } else if (known) {
                depth_at_label[label] = depth;
            }
            continue;
        }
        std::string mnemonic;
        std::string operands;
        split(t, mnemonic, operands);
        if (!known) {
            if (last_pass) fail(f.name + ": stack depth not known at \"" + t + "\"");
            passed_over = true;
            continue;
        }
        for (long offset : esp_offsets(operands)) {
            if (offset >= depth) return Pass::reads_arguments;
        }
        if (mnemonic == "pushl") {
            depth += 4;
        } else if (mnemonic == "popl") {
            depth -= 4;
        } else if (mnemonic == "pushw") {
            depth += 2;
        } else if (mnemonic == "popw") {
            depth -= 2;
        } else if (mnemonic == "subl" && esp_immediate(operands) >= 0) {
            depth += esp_immediate(operands);
        } else if (mnemonic == "addl" && esp_immediate(operands) >= 0) {
            depth -= esp_immediate(operands);
        } else if (operands.size() >= 4 && operands.compare(operands.size() - 4, 4, "%esp") == 0) {
            fail(f.name + ": cannot follow \"" + t + "\"");
        } else if (mnemonic == "leave" || mnemonic == "enter") {
            fail(f.name + ": cannot follow \"" + t + "\"");
        } else if (is_jump(mnemonic) && operands.rfind(".L", 0) == 0) {
            auto seen = depth_at_label.find(operands);
            if (seen != depth_at_label.end() && seen->second != depth) {
                fail(f.name + ": two stack depths at " + operands);
            }
            depth_at_label[operands] = depth;
            if (mnemonic == "jmp") known = false;
        } else if (mnemonic == "ret" || mnemonic == "jmp") {
            if (mnemonic == "ret" && depth != 0) fail(f.name + ": returns with the stack not popped");
            known = false;
        }
    }
    return passed_over ? Pass::passed_over_some : Pass::reads_none;
}

// Whether the routine addresses its stack arguments: passes over it until
// every instruction's depth is known, or no pass learns a label more.
bool reads_arguments(const std::vector<std::string>& lines, const Function& f) {
    std::map<std::string, long> depth_at_label;
    for (;;) {
        const size_t labels_known = depth_at_label.size();
        const Pass pass = follow_stack(lines, f, depth_at_label, false);
        if (pass != Pass::passed_over_some) return pass == Pass::reads_arguments;
        if (depth_at_label.size() == labels_known) {
            return follow_stack(lines, f, depth_at_label, true) == Pass::reads_arguments;
        }
    }
}

std::vector<Function> find_functions(const std::vector<std::string>& lines) {
    std::vector<Function> functions;
    std::set<std::string> names;
    for (const std::string& line : lines) {
        std::string t = trim(line);
        if (t.rfind(".type", 0) == 0 && t.find("@function") != std::string::npos) {
            std::string rest = trim(t.substr(5));
            names.insert(rest.substr(0, rest.find(',')));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (!is_label(t) || names.count(t.substr(0, t.size() - 1)) == 0) continue;
        Function f;
        f.name = t.substr(0, t.size() - 1);
        f.first = i;
        f.last = i;
        while (f.last < lines.size() && trim(lines[f.last]).rfind(".size\t" + f.name + ",", 0) != 0) {
            ++f.last;
        }
        if (f.last == lines.size()) fail(f.name + ": no end found");
        functions.push_back(f);
        i = f.last;
    }
    return functions;
}

// The register of a 32-bit indirect call or jump, made 16-bit: "*%esi" to
// "*%si". The code and every routine lie in the first 64 KB.
std::string near_target(const std::string& operands) {
    if (operands.size() == 5 && operands.compare(0, 3, "*%e") == 0) return "*%" + operands.substr(3);
    return operands;
}
// The routines by name, each with whether it keeps the 32-bit calls and
// returns (it reads stack arguments).
using CallWidths = std::map<std::string, bool>;

bool is_name_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// A routine that keeps 32-bit calls may only be called or jumped to: its
// address used any other way (a pointer to it stored, passed or compared)
// would be called with a 16-bit return address. Stops the build when the
// line uses one so.
void check_32_bit_routines_are_only_called(const std::string& t, const CallWidths& widths) {
    for (const auto& [name, keeps_32_bit] : widths) {
        if (!keeps_32_bit) continue;
        size_t at = t.find(name);
        if (at == std::string::npos) continue;
        size_t end = at + name.size();
        bool whole = (at == 0 || !is_name_character(t[at - 1])) && (end == t.size() || !is_name_character(t[end]));
        if (whole && t.rfind(".type", 0) != 0 && t.rfind(".size", 0) != 0 && t != name + ":" &&
            t.rfind(".globl", 0) != 0 && t.rfind(".section", 0) != 0) {
            fail(name + " takes stack arguments and is also used as \"" + t + "\"");
        }
    }
}

std::vector<std::string> read_lines(const char* path) {
    std::ifstream in(path);
    if (!in) fail(std::string("cannot read ") + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
// The assembly with 16-bit calls and returns for every routine but those
// that keep the 32-bit ones, and with the 16-bit code mode.
std::string rewritten(const std::vector<std::string>& lines, const std::vector<const Function*>& owner,
                      const CallWidths& widths) {
    std::ostringstream out;
    bool mode_set = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (t == ".code16gcc") {
            out << "\t.code16\n";
            mode_set = true;
            continue;
        }
        std::string mnemonic;
        std::string operands;
        split(t, mnemonic, operands);
        const Function* in_function = owner[i];
        bool caller_keeps_32_bit = in_function != nullptr && in_function->reads_arguments;
        if (mnemonic == "call" || mnemonic == "jmp") {
            auto callee = widths.find(operands);
            if (callee != widths.end()) {
                if (mnemonic == "jmp" && callee->second != caller_keeps_32_bit) {
                    fail(in_function->name + ": jumps into " + operands + ", which returns otherwise");
                }
                out << '\t' << (mnemonic == "call" && callee->second ? "calll" : mnemonic) << '\t'
                    << operands << '\n';
                continue;
            }
            if (!operands.empty() && operands[0] == '*') {
                if (mnemonic == "jmp" && caller_keeps_32_bit) fail(in_function->name + ": indirect jump");
                out << '\t' << mnemonic << '\t' << near_target(operands) << '\n';
                continue;
            }
        }
        if (mnemonic == "ret" && caller_keeps_32_bit) {
            out << "\tretl\n";
            continue;
        }
        if (mnemonic != "call" && mnemonic != "jmp") check_32_bit_routines_are_only_called(t, widths);
        out << lines[i] << '\n';
    }
    if (!mode_set) fail("no .code16gcc in the input: not real-mode code from g++ -m16");
    return out.str();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: near_calls IN.s OUT.s");
    const std::vector<std::string> lines = read_lines(argv[1]);

    std::vector<Function> functions = find_functions(lines);
    CallWidths widths;
    std::vector<const Function*> owner(lines.size(), nullptr);
    for (Function& f : functions) {
        f.reads_arguments = reads_arguments(lines, f);
        widths[f.name] = f.reads_arguments;
        for (size_t i = f.first; i <= f.last; ++i) owner[i] = &f;
    }
    const std::string output = rewritten(lines, owner, widths);

    for (const Function& f : functions) {
        if (f.reads_arguments) std::fprintf(stdout, "near_calls: %s keeps 32-bit calls\n", f.name.c_str());
    }
    std::ofstream file(argv[2]);
    file << output;
    if (!file) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
