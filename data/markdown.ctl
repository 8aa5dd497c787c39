#TITLE=Markdown
#SORT=n

#T=Heading
^!
=======
#T=Link
[^!]()
#T=Code block
```
^!
```
#T=Table
| ^! |  |
|---|---|
|  |  |
#T=Task
- [ ] ^!
#