# Varstow's own resources: its command declarations.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end
