#!/usr/bin/env bash
# The game layers reach SDL, files, clocks, processes and the network only through the platform.
# Fails naming each line of shell/, engine/ or levels/ that goes around it, and each include that points
# the wrong way (the shell never includes the engine or a level, the engine never includes a level).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 2
status=0
forbidden='#include *[<"]SDL|std::chrono::(system|steady|high_resolution)_clock|\bfopen\b|std::(i|o)?fstream|std::filesystem|\btime\(|\bgetenv\b|\bsystem\(|(^|[^.>[:alnum:]_])exit\(|\bfork\b|\bsocket\( *(AF|PF)_|\bgetifaddrs\b|\brand\(\)'
for dir in shell engine levels; do
  [ -d "$dir" ] || continue
  if hits=$(grep -rnE "$forbidden" "$dir" --include='*.cpp' --include='*.hpp'); then
    echo "These lines of $dir/ go around the platform:"; echo "$hits"; status=1
  fi
done
wrong() {  # dir, pattern, message
  if hits=$(grep -rnE "$2" "$1" --include='*.cpp' --include='*.hpp' 2>/dev/null); then
    echo "$3"; echo "$hits"; status=1
  fi
}
[ -d shell ] && wrong shell '#include *"(engine|levels|app|tools)/' "The shell includes a layer above it:"
[ -d engine ] && wrong engine '#include *"(levels|app|tools)/' "The engine includes a layer above it:"
[ -d platform ] && wrong platform '#include *"(shell|engine|levels|app|tools)/' "The platform includes the game:"
[ -d levels ] && wrong levels '#include *"(app|tools)/' "A level includes the composition root:"
exit $status
