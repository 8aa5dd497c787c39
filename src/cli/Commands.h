// The subcommands of kastrell-cli. Each takes the arguments after its name and
// returns the process exit code.
#pragma once

namespace kastrell {
struct RemoteDirEntry;
}

namespace kastrell::cli {

// The whole command line (argv[0] the program, argv[1] the command): the exit
// status of the subcommand, or of the out-of-memory message.
int RunCli(int argc, char** argv);

int RunDecode(int argc, char** argv);  // decode [options] FILE
int RunInfo(int argc, char** argv);    // info [options] FILE
int RunConvert(int argc, char** argv); // convert --encoding N --line-style S [--bom 0|1] IN OUT
int RunType(int argc, char** argv);    // type [--first-line TEXT] PATH...
int RunSyntax(int argc, char** argv);  // syntax FILE.stx
int RunHighlight(int argc, char** argv);  // highlight [--type NAME|INDEX] [--format runs|html] FILE
int RunReplace(int argc, char** argv);    // replace [options] PATTERN REPLACEMENT FILE
int RunTransform(int argc, char** argv);  // transform OP [options] FILE
int RunFunctions(int argc, char** argv);  // functions [options] FILE
int RunSpell(int argc, char** argv);      // spell [--lang us|uk] [--html] FILE
int RunFtp(int argc, char** argv);        // ftp ls|get|put [options] ...
int RunListing(int argc, char** argv);    // listing --dialect 1-4 [--utf8] [--now T] FILE
int RunFind(int argc, char** argv);       // find [options] TEXT FOLDER
int RunHtml(int argc, char** argv);       // html encode|decode|strip [--html|--text] [options] FILE
int RunSsh(int argc, char** argv);        // ssh probe [options] sftp://USER@HOST[:PORT]
int RunSftp(int argc, char** argv);       // sftp ls|get|put [options] ...

// One remote folder entry as a JSON line, as ftp ls and sftp ls print it.
void PrintRemoteEntry(const RemoteDirEntry& e);

// The usage texts, for the command's --help and the main --help.
extern const char* const kDecodeUsage;
extern const char* const kInfoUsage;
extern const char* const kConvertUsage;
extern const char* const kMatchUsage;
extern const char* const kTypeUsage;
extern const char* const kSyntaxUsage;
extern const char* const kHighlightUsage;
extern const char* const kReplaceUsage;
extern const char* const kTransformUsage;
extern const char* const kFunctionsUsage;
extern const char* const kSpellUsage;
extern const char* const kFtpUsage;
extern const char* const kListingUsage;
extern const char* const kFindUsage;
extern const char* const kHtmlUsage;
extern const char* const kSshUsage;
extern const char* const kSftpUsage;

}  // namespace kastrell::cli
